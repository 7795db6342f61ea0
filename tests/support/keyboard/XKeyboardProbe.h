#pragma once

#include <optional>
#include <string>

// The X display's keyboard as the tests look at it, through a connection of their own to the
// display in DISPLAY: the whole keyboard map written out for comparison, and Caps Lock.
// Kept free of X headers, whose macros break the Qt headers of the files that include this.
namespace xKeyboardProbe {

// One connection of the process, kept open (an X server that loses its last client resets its
// keyboard). Every keycode's core symbols and its XKB symbol map (key types, groups, width and
// symbols), one line a keycode; absent without a display.
std::optional<std::string> keymap();
// Whether Caps Lock is locked now; absent without a display.
std::optional<bool> capsLock();
// Locks or unlocks Caps Lock (the Lock modifier); false without a display.
bool setCapsLock(bool on);

} // namespace xKeyboardProbe
