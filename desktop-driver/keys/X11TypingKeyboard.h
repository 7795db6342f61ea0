#pragma once

#include "desktop-driver/keys/AccessXPacing.h"
#include "desktop-driver/keys/TypingKeyboard.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>

namespace veltrune::driver {

// The keyboard of the X display in DISPLAY, typed on through the X Test extension into the
// windows of one process. Spare keycodes are bound through XKB, one request a batch over the
// range from the lowest to the highest keycode it changes; the map is read just before, so
// the keycodes between keep what they hold then. Every binding is also noted process-wide, so
// that a driver ending on a signal while it types still gives the spare keycodes their own
// mapping back (restoreOnExit), and in the driver directory, so that the next driver does
// when this one was killed (recordBindingsIn).
//
// Each burst of keys goes out under the key guard (X11KeyGuard): only while the focus rests in
// a window of the process and no other program holds the keyboard (a screen locker, a menu left
// open); typing waits a moment for a program that holds it, and fails otherwise.
//
// Typing depends on no modifier or layout group the person left on, and leaves the keyboard
// state as the person would have it (see keyboardState): keys go out only while no modifier
// or group-switch key is held down (typing waits a little for one to be released, and fails
// otherwise), and a layout locked while typing ends it with an error. Shift is whichever
// Shift key the map has. It leaves no key of its own held.
//
// Errors of the display (a window that vanished) are answers here, never fatal.
class X11TypingKeyboard final : public TypingKeyboard {
public:
    // The keyboard, once the display answers and offers both X Test and XKB; absent otherwise.
    // `bounceMargin` as for AccessXPacing: tests give one below zero to play a display whose
    // Bounce Keys timer fires late.
    static std::unique_ptr<X11TypingKeyboard> open(std::int32_t pid,
                                                   std::chrono::milliseconds bounceMargin = AccessXPacing::margin);
    // Whether the display in DISPLAY offers X Test and XKB.
    static bool available();
    // Gives every spare keycode that typing still holds bound its own mapping back, and the
    // locks typing let go of, on a connection of its own, from any thread; typing binds and
    // sends nothing after it.
    static void restoreOnExit();
    // Keeps a record of the spare keycodes typing holds bound in `directory` (the driver's own,
    // prepared here; nothing when it cannot be) from now on, after giving back what drivers
    // that no longer run left bound on this display (see boundKeysRecord).
    static void recordBindingsIn(const std::filesystem::path& directory);

    ~X11TypingKeyboard() override;
    X11TypingKeyboard(const X11TypingKeyboard&) = delete;
    X11TypingKeyboard& operator=(const X11TypingKeyboard&) = delete;

    std::optional<Stroke> stroke(std::uint32_t keysym) const override;
    std::vector<std::uint8_t> spareKeycodes() const override;
    bool bind(const std::vector<keyBatches::Binding>& bindings) override;
    bool restore() override;
    bool press(Stroke stroke) override;
    bool flush() override;
    bool caughtUp(bool everyConnection) override;

    // Longest wait for the app to answer a ping, and for a held modifier to be released.
    static constexpr std::chrono::seconds pingLimit{30};
    static constexpr std::chrono::seconds heldLimit{10};

private:
    struct State;
    explicit X11TypingKeyboard(std::unique_ptr<State> state);
    std::unique_ptr<State> m_state;
};

} // namespace veltrune::driver
