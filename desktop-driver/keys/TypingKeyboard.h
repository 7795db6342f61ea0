#pragma once

#include "desktop-driver/keys/KeyBatches.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace veltrune::driver {

// The keyboard that X Test typing sends its keys on, as seen from the typing: the keys the map
// has for characters, the spare keycodes, binding spare keycodes to characters, and waiting
// until the app has handled everything sent so far. The X11 implementation talks to the
// display; tests use a fake.
class TypingKeyboard {
public:
    // A key of the map, pressed with or without Shift.
    struct Stroke {
        std::uint8_t keycode = 0;
        bool shift = false;
        bool operator==(const Stroke&) const = default;
    };

    virtual ~TypingKeyboard() = default;

    // The key that types `keysym` with the map as it was when typing began; absent when no
    // key of the map types it.
    virtual std::optional<Stroke> stroke(std::uint32_t keysym) const = 0;
    // The keycodes that carried no symbol at all when typing began, in ascending order.
    virtual std::vector<std::uint8_t> spareKeycodes() const = 0;

    // Binds the spare keycodes to the keysyms, in one change of the map; false when it could
    // not, or when a spare keycode no longer holds what typing left on it (the person's own
    // layout changed it): such a keycode is never overwritten.
    virtual bool bind(const std::vector<keyBatches::Binding>& bindings) = 0;
    // Gives every spare keycode still bound by typing its own mapping back, and the person's
    // locked modifiers. False when it could not.
    virtual bool restore() = 0;

    // Queues a key press and release (Shift around it when asked).
    virtual bool press(Stroke stroke) = 0;
    // Sends the queued keys, each only while the keyboard focus rests in a window of the app
    // and no other program holds the keyboard. When the focus does not, nothing more goes out
    // and it throws DriverError::focusLostWhileTyping(); when the keyboard stays held a moment,
    // DriverError::keyboardHeld() (the queue emptied either way).
    virtual bool flush() = 0;
    // Waits until the app has handled every event sent before: its windows answer a ping. With
    // `everyConnection`, every window of its process does, so that every one of its
    // connections to the display has seen a change of the map. False when it did not answer.
    virtual bool caughtUp(bool everyConnection) = 0;
};

} // namespace veltrune::driver
