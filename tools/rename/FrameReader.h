#pragma once

#include "tools/rename/Field.h"

#include <cstdint>
#include <cstdio>

namespace veltrune::rename {

// Reads the length-framed request from one byte stream. Every operation returns 0 on
// success or the errno to report (EINVAL for malformed input, ENOMEM when a field cannot be
// allocated).
class FrameReader {
public:
    // A number line holds at most this many characters, its newline included.
    static constexpr int maxLineLength = 63;
    static constexpr std::size_t maxFieldLength = 16384;

    explicit FrameReader(std::FILE* input);

    // One line of decimal digits and a newline; the value must fit in 64 bits.
    int number(std::uint64_t& value);
    // A number line giving the length (1 to maxFieldLength), then exactly that many bytes, none NUL.
    int field(Field& out);
    // Succeeds only when the stream has ended.
    int end();

private:
    std::FILE* input;
};

} // namespace veltrune::rename
