/*
 * Parses the request piece by piece in the order the caller asks. A number is a newline-ended
 * digit line, a field is a length line followed by that many raw bytes, and end checks that
 * nothing follows.
 */
#include "tools/rename/FrameReader.h"

#include <cerrno>
#include <cstring>

namespace veltrune::rename {

FrameReader::FrameReader(std::FILE* in) : input(in) {}

int FrameReader::number(std::uint64_t& value)
{
    std::uint64_t result = 0;
    int count = 0;
    for (;;) {
        const int c = std::getc(input);
        // EOF fails before anything is counted. The count includes the newline, so a line holds at
        // most 62 digits.
        if (c == EOF || ++count > maxLineLength)
            return EINVAL;
        if (c == '\n')
            break;
        if (c < '0' || c > '9')
            return EINVAL;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        if (result > (UINT64_MAX - digit) / 10)
            return EINVAL;
        result = result * 10 + digit;
    }
    if (count == 1)
        return EINVAL; // a newline without digits
    value = result;
    return 0;
}

int FrameReader::field(Field& out)
{
    std::uint64_t length = 0;
    if (const int error = number(length))
        return error;
    if (length == 0 || length > maxFieldLength)
        return EINVAL;
    char* text = static_cast<char*>(std::malloc(length + 1));
    if (!text)
        return ENOMEM;
    // After a short read, `out` keeps the new buffer with length 0, and its destructor frees it.
    std::free(out.text);
    out.text = text;
    out.length = 0;
    if (std::fread(text, 1, length, input) != length)
        return EINVAL;
    if (std::memchr(text, '\0', length))
        return EINVAL;
    text[length] = '\0';
    out.length = length;
    return 0;
}

int FrameReader::end()
{
    if (std::getc(input) != EOF || std::ferror(input))
        return EINVAL;
    return 0;
}

} // namespace veltrune::rename
