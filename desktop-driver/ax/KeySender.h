#pragma once

#include "desktop-driver/keys/KeyGate.h"

#include <cstdint>
#include <optional>

namespace veltrune::driver {

// Synthetic key presses: a key-down and then a key-up of one virtual key code (the macOS
// codes the driver names its keys by, such as 53 for Escape and 36 for Return) with
// modifier flags, meant for one process.
class KeySender {
public:
    // What became of a key.
    enum class Outcome {
        posted,
        // Not posted: a key or flags the backend cannot send, or the keyboard focus in another
        // app.
        skipped,
        // Not posted: another program (a screen locker, a menu left open) holds the keyboard.
        keyboardHeld,
        // Not posted: the desktop tells that the screen is locked.
        screenLocked,
    };

    virtual ~KeySender() = default;

    // Posts both events; an event that cannot be made is skipped and the other still posted.
    // A backend that can only post to the window with the keyboard focus posts nothing while
    // that window belongs to another process than `pid`, so a key never lands in another app,
    // nor while another program holds the keyboard or the screen is locked.
    virtual Outcome post(std::uint16_t keyCode, std::int32_t pid, std::uint64_t flags) = 0;

protected:
    // The outcome of a key the key guard let out (open) or held back; without a display, skipped.
    static Outcome outcomeOf(std::optional<KeyGate> gate) {
        if (gate == KeyGate::open) {
            return Outcome::posted;
        }
        return gate == KeyGate::held ? Outcome::keyboardHeld : Outcome::skipped;
    }
};

} // namespace veltrune::driver
