#pragma once

#include "desktop-driver/ax/KeySender.h"

#include <cstdint>
#include <optional>

namespace veltrune::driver {

// Key presses through the accessibility registry's keyboard events. These reach the window
// with the keyboard focus (or the program that holds the keyboard), not a process, so a key is
// sent only once the key guard found the focus in a window of the target process (its X11
// _NET_WM_PID) and the keyboard held by no other program (X11AppWindows::gate), and none while
// the desktop tells that the screen is locked.
// Only the keys the driver names are known (Escape, Return); modifier flags are not
// supported and such a key is not sent.
class AtspiKeySender final : public KeySender {
public:
    Outcome post(std::uint16_t keyCode, std::int32_t pid, std::uint64_t flags) override;

    // The X keysym of a virtual key code of the original platform; absent for unknown keys.
    static std::optional<std::uint32_t> keysym(std::uint16_t keyCode);
};

} // namespace veltrune::driver
