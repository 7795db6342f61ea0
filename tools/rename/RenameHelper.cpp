/*
 * Carries out one request. Every framed value is parsed and the names are checked before anything
 * on disk is touched. Each parent is then opened by path and matched against its pinned device and
 * inode, and the change and the fsync calls go through those descriptors. Because renameat2 and
 * mkdirat work relative to the checked descriptors, the entry lands in the directories that were
 * verified even if their paths are changed afterward.
 */
#include "tools/rename/RenameHelper.h"

#include "tools/rename/NameRule.h"
#include "tools/rename/PinnedParent.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrune::rename {

namespace {

// Closes the descriptors it was given when it goes out of scope.
struct Descriptors {
    int source = -1;
    int destination = -1;
    ~Descriptors()
    {
        if (source >= 0)
            ::close(source);
        if (destination >= 0)
            ::close(destination);
    }
};

Outcome failed(int error, bool applied = false) { return Outcome{error, applied}; }

} // namespace

Outcome runRename(FrameReader& reader)
{
    std::uint64_t sourceDevice = 0, sourceInode = 0, destinationDevice = 0, destinationInode = 0;
    Field sourcePath, sourceName, destinationPath, destinationName;
    // The reads follow the request's fixed order: four numbers, then four fields, then end. The
    // first error skips the rest.
    int error = reader.number(sourceDevice);
    if (!error) error = reader.number(sourceInode);
    if (!error) error = reader.number(destinationDevice);
    if (!error) error = reader.number(destinationInode);
    if (!error) error = reader.field(sourcePath);
    if (!error) error = reader.field(sourceName);
    if (!error) error = reader.field(destinationPath);
    if (!error) error = reader.field(destinationName);
    if (!error) error = reader.end();
    if (error)
        return failed(error);
    if (!isAcceptableName(sourceName.text) || !isAcceptableName(destinationName.text))
        return failed(EINVAL);

    // This is declared only after parsing, so any later early return closes whichever parents were
    // opened.
    Descriptors parents;
    if ((error = openPinnedParent(sourcePath.text, sourceDevice, sourceInode, parents.source)))
        return failed(error);
    if ((error = openPinnedParent(destinationPath.text, destinationDevice, destinationInode,
                                  parents.destination)))
        return failed(error);

    // No fallback to a plain rename: where the file system refuses the flag, the call fails.
    if (::renameat2(parents.source, sourceName.text, parents.destination, destinationName.text,
                    RENAME_NOREPLACE) != 0)
        return failed(errno);
    // The rename has already happened at this point, so a flush failure is reported with applied
    // set.
    if (::fsync(parents.destination) != 0 || ::fsync(parents.source) != 0)
        return failed(errno, true);
    return Outcome{};
}

Outcome runMkdir(FrameReader& reader)
{
    std::uint64_t device = 0, inode = 0;
    Field path, name;
    int error = reader.number(device);
    if (!error) error = reader.number(inode);
    if (!error) error = reader.field(path);
    if (!error) error = reader.field(name);
    if (!error) error = reader.end();
    if (error)
        return failed(error);
    if (!isAcceptableName(name.text))
        return failed(EINVAL);

    Descriptors parents;
    // A new directory needs only one parent, kept in the destination slot. The source slot stays
    // -1 and is not closed.
    if ((error = openPinnedParent(path.text, device, inode, parents.destination)))
        return failed(error);
    if (::mkdirat(parents.destination, name.text, 0777) != 0)
        return failed(errno);
    if (::fsync(parents.destination) != 0)
        return failed(errno, true);
    return Outcome{};
}

} // namespace veltrune::rename
