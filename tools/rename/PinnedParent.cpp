#include "tools/rename/PinnedParent.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrune::rename {

int openPinnedParent(const char* path, std::uint64_t device, std::uint64_t inode, int& descriptor)
{
    if (path[0] != '/')
        return EINVAL;
    // A trailing slash would make open() follow a symbolic link in the last component despite
    // O_NOFOLLOW ("/a/link/" opens the link's target), so the path is opened without it.
    std::size_t length = std::strlen(path);
    while (length > 1 && path[length - 1] == '/')
        --length;
    char trimmed[PATH_MAX];
    if (path[length] != '\0') {
        if (length >= sizeof trimmed)
            return ENAMETOOLONG;
        std::memcpy(trimmed, path, length);
        trimmed[length] = '\0';
        path = trimmed;
    }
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
