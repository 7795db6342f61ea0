/*
 * Helpers for the kernel's small one-value text files, each read relative to an open directory
 * descriptor, and for recognizing entry names made of a prefix, a number and a suffix.
 */
#include "tools/thermals/SysfsFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace veltrune::thermals {

bool readSysfsText(int directory, const char* name, char* text, std::size_t size)
{
    const int fd = ::openat(directory, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    ssize_t length;
    do {
        length = ::read(fd, text, size);
    } while (length < 0 && errno == EINTR);
    ::close(fd);
    // A read that fills the whole buffer may have been cut short and leaves no room for the NUL.
    // With size 32, at most 31 bytes are accepted.
    if (length <= 0 || static_cast<std::size_t>(length) == size)
        return false;
    if (text[length - 1] == '\n')
        --length;
    text[length] = '\0';
    // A file holding only a newline ends up empty and fails, as does one with an embedded NUL.
    return length > 0 && std::memchr(text, '\0', static_cast<std::size_t>(length)) == nullptr;
}

bool readSysfsInteger(int directory, const char* name, long long& value)
{
    char text[32];
    if (!readSysfsText(directory, name, text, sizeof text))
        return false;
    const char* digits = text[0] == '-' ? text + 1 : text;
    // At most 18 digits, 999999999999999999, stays below the largest long long. A lone minus sign
    // fails.
    if (*digits == '\0' || std::strlen(digits) > 18) // 18 digits cannot overflow
        return false;
    long long result = 0;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9')
            return false;
        result = result * 10 + (*c - '0');
    }
    value = digits == text ? result : -result;
    return true;
}

bool matchIndexedName(const char* entry, const char* prefix, const char* suffix, int& index)
{
    const std::size_t prefixLength = std::strlen(prefix);
    if (std::strncmp(entry, prefix, prefixLength) != 0)
        return false;
    const char* c = entry + prefixLength;
    int result = 0;
    const char* digitsStart = c;
    for (; *c >= '0' && *c <= '9'; ++c) {
        // Nine digits at most keep the int from overflowing.
        if (c - digitsStart >= 9)
            return false;
        result = result * 10 + (*c - '0');
    }
    if (c == digitsStart || std::strcmp(c, suffix) != 0)
        return false;
    index = result;
    return true;
}

} // namespace veltrune::thermals
