#pragma once

#include "desktop-driver/keys/KeyGate.h"

#include <cstdint>
#include <optional>

namespace veltrune::driver {

// The X11 windows of one process, found by their _NET_WM_PID as typing finds them
// (X11ProcessWindows): bringing them to the front and giving them the keyboard focus, and
// sending a key to them, so that synthetic keys reach that process (X11 has no way to send
// keys to a process directly). Every key is checked by the key guard (X11KeyGuard): it goes
// out only while the focus rests in a window of the process and no other program holds the
// keyboard, waiting a moment for a program that holds it to let go. Errors of the display (a
// window that vanished) are answers here, never fatal. Without an X display nothing happens.
class X11AppWindows final {
public:
    X11AppWindows() = delete;

    // Raises the process's first viewable window and focuses it; false when there is no
    // display or no such window.
    static bool activate(std::int32_t pid);
    // Whether a key sent now would reach the process: the guard's answer, for keys sent by
    // another client (the accessibility registry) right after. Absent without a display.
    static std::optional<KeyGate> gate(std::int32_t pid);
    // Presses and releases the key of `keysym` through the X Test extension under the guard;
    // absent without a display or such a key.
    static std::optional<KeyGate> sendKey(std::int32_t pid, std::uint32_t keysym);
};

} // namespace veltrune::driver
