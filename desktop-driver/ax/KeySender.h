#pragma once

#include <cstdint>

namespace veltrune::driver {

// Synthetic key presses: a key-down and then a key-up of one virtual key code (the macOS
// codes the driver names its keys by, such as 53 for Escape and 36 for Return) with
// modifier flags, meant for one process.
class KeySender {
public:
    virtual ~KeySender() = default;

    // Posts both events; an event that cannot be made is skipped and the other still posted.
    // A backend that can only post to the window with the keyboard focus posts nothing while
    // that window belongs to another process than `pid`, so a key never lands in another app.
    virtual void post(std::uint16_t keyCode, std::int32_t pid, std::uint64_t flags) = 0;
};

} // namespace veltrune::driver
