#pragma once

#include "desktop-driver/ax/KeySender.h"

namespace veltrune::driver {

// Key presses as X Test events on the display in DISPLAY: the keys the driver names (Escape,
// Return) on the keys of the keyboard map. Like every synthetic key on X11 they reach the window
// with the keyboard focus, or the program that holds the keyboard, so a key is sent only under
// the key guard (X11AppWindows::sendKey) and never lands in another app, and none while the
// desktop tells that the screen is locked. Modifier flags are not supported and such a key is
// not sent.
class XTestKeySender final : public KeySender {
public:
    Outcome post(std::uint16_t keyCode, std::int32_t pid, std::uint64_t flags) override;
};

} // namespace veltrune::driver
