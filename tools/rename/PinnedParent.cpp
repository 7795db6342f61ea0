#include "tools/rename/PinnedParent.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrune::rename {

int openPinnedParent(const char* path, std::uint64_t device, std::uint64_t inode, int& descriptor)
{
    if (path[0] != '/')
        return EINVAL;
    const int fd = ::open(path, O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    if (static_cast<std::uint64_t>(status.st_dev) != device
        || static_cast<std::uint64_t>(status.st_ino) != inode) {
        ::close(fd);
        return ESTALE;
    }
    descriptor = fd;
    return 0;
}

} // namespace veltrune::rename
