/*
 * Makes the driver directory exist, then checks that it is a real directory owned by the real user
 * and sets its mode to 0700. Missing folders are found by walking upward to the first existing
 * entry, then created from the top down.
 */
#include "desktop-driver/server/DriverDirectory.h"

#include "desktop-driver/protocol/DriverError.h"

#include <cerrno>
#include <system_error>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace veltrune::driver::driverDirectory {

namespace {

void createWithParents(const std::filesystem::path& directory) {
    std::vector<std::filesystem::path> missing;
    for (std::filesystem::path current = directory; !current.empty(); current = current.parent_path()) {
        struct stat status {};
        if (::stat(current.c_str(), &status) == 0) {
            break;
        }
        missing.push_back(current);
        // The parent of the root is the root itself, so the walk stops here rather than looping.
        if (current == current.parent_path()) {
            break;
        }
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // EEXIST is accepted because another process may create the same folder between stat() and
        // mkdir().
        if (::mkdir(it->c_str(), 0700) != 0 && errno != EEXIST) {
            throw std::system_error(errno, std::generic_category(), "Could not create the folder " + it->string());
        }
    }
}

} // namespace

std::filesystem::path normalized(const std::filesystem::path& directory) {
    std::filesystem::path path = std::filesystem::absolute(directory).lexically_normal();
    // Example: "/tmp/d/" has an empty filename, so parent_path() gives "/tmp/d". The root "/" is
    // kept as it is.
    if (!path.has_filename() && path != path.root_path()) {
        path = path.parent_path();
    }
    return path;
}

void prepare(const std::filesystem::path& directory) {
    createWithParents(directory);
    struct stat status {};
    // lstat() looks at the entry itself, so a symbolic link fails the check instead of being
    // followed.
    if (::lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode) || status.st_uid != ::getuid()) {
        throw DriverError::directoryNotOwned();
    }
    ::chmod(directory.c_str(), 0700);
}

} // namespace veltrune::driver::driverDirectory
