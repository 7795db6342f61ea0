#pragma once

#include <exception>

namespace veltrune {

// Thrown by an operation whose CancelToken fired. A cancelled action is silent on screen.
class Cancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

} // namespace veltrune
