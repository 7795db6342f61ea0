#pragma once

#include <cstddef>
#include <cstdlib>

namespace veltrune::rename {

// One length-framed field of the request: the bytes as read, followed by a terminating NUL.
// It owns its buffer (from malloc) and releases it when it goes out of scope.
struct Field {
    char* text = nullptr;
    std::size_t length = 0;

    Field() = default;
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;
    ~Field() { std::free(text); }
};

} // namespace veltrune::rename
