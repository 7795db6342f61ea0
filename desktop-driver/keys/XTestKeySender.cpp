/*
 * Sends one named key to a process: skipped without a keysym or with any modifier flag, refused
 * while the session is locked, else the key guard's result is turned into an Outcome.
 */
#include "desktop-driver/keys/XTestKeySender.h"

#include "desktop-driver/atspi/AtspiKeySender.h"
#include "desktop-driver/atspi/X11AppWindows.h"
#include "desktop-driver/keys/SessionLock.h"

namespace veltrune::driver {

KeySender::Outcome XTestKeySender::post(std::uint16_t keyCode, std::int32_t pid, std::uint64_t flags) {
    const auto symbol = AtspiKeySender::keysym(keyCode);
    if (!symbol || flags != 0) {
        return Outcome::skipped;
    }
    if (sessionLock::locked()) {
        return Outcome::screenLocked;
    }
    return outcomeOf(X11AppWindows::sendKey(pid, *symbol));
}

} // namespace veltrune::driver
