#include "desktop-driver/atspi/AtspiKeySender.h"

#include "desktop-driver/atspi/AtspiRuntime.h"
#include "desktop-driver/atspi/X11AppWindows.h"
#include "desktop-driver/keys/SessionLock.h"

#include <atspi/atspi.h>

namespace veltrune::driver {

std::optional<std::uint32_t> AtspiKeySender::keysym(std::uint16_t keyCode) {
    switch (keyCode) {
    case 53:
        return 0xff1b; // Escape
    case 36:
        return 0xff0d; // Return
    case 48:
        return 0xff09; // Tab
    case 51:
        return 0xff08; // BackSpace
    default:
        return std::nullopt;
    }
}

KeySender::Outcome AtspiKeySender::post(std::uint16_t keyCode, std::int32_t pid, std::uint64_t flags) {
    const auto symbol = keysym(keyCode);
    if (!symbol || flags != 0 || !AtspiRuntime::ready()) {
        return Outcome::skipped;
    }
    if (sessionLock::locked()) {
        return Outcome::screenLocked;
    }
    // A key never lands in another app, nor in a program that holds the keyboard.
    const Outcome outcome = outcomeOf(X11AppWindows::gate(pid));
    if (outcome != Outcome::posted) {
        return outcome;
    }
    GError* error = nullptr;
    // One synthesis sends the key down and then up.
    atspi_generate_keyboard_event(static_cast<glong>(*symbol), nullptr, ATSPI_KEY_SYM, &error);
    g_clear_error(&error);
    return Outcome::posted;
}

} // namespace veltrune::driver
