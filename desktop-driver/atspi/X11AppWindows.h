#pragma once

#include <cstdint>

namespace veltrune::driver {

// The X11 windows of one process, found by their _NET_WM_PID: bringing them to the front
// and giving them the keyboard focus, so that synthetic keys reach that process (X11 has no
// way to send keys to a process directly). Errors of the display (a window that vanished)
// are answers here, never fatal. Without an X display nothing happens.
class X11AppWindows final {
public:
    X11AppWindows() = delete;

    // Raises the process's first viewable top-level window and focuses it; false when there
    // is no display or no such window.
    static bool activate(std::int32_t pid);
    // Whether the keyboard focus rests in a window of the process now (with the focus
    // following the pointer: whether the pointer is over one).
    static bool focused(std::int32_t pid);
};

} // namespace veltrune::driver
