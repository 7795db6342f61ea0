#pragma once

#include <string>

namespace veltrune::driver {

// Text typed through the accessibility registry's keyboard events into whatever has the
// keyboard focus: runs of characters as key strings, a line break as Shift+Return (a new line
// in a message composer rather than a send), the empty text as BackSpace (deleting a
// selection). Call only while the target app has the focus.
class AtspiTyping final {
public:
    AtspiTyping() = delete;

    // Whether every event was handed to the registry.
    static bool type(const std::string& text);
};

} // namespace veltrune::driver
