// veltrune-rename: renames one directory entry without replacing an existing one, or creates
// one directory ("--mkdir"), inside parents pinned by device and inode; the request comes
// length-framed on standard input, the outcome goes out as one JSON line.
#include "tools/rename/FrameReader.h"
#include "tools/rename/Outcome.h"
#include "tools/rename/RenameHelper.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    using namespace veltrune::rename;
    Outcome outcome;
    if (argc == 1) {
        FrameReader reader(stdin);
        outcome = runRename(reader);
    } else if (argc == 2 && std::strcmp(argv[1], "--mkdir") == 0) {
        FrameReader reader(stdin);
        outcome = runMkdir(reader);
    } else {
        outcome.error = EINVAL;
    }
    writeOutcome(stdout, outcome);
    return outcome.error == 0 ? 0 : 1;
}
