#pragma once

namespace veltrune::driver {

// Whether the desktop tells that the screen is locked now: the login session's LockedHint
// (logind, on the system bus), else the screen saver's state (org.freedesktop.ScreenSaver on
// the session bus, active while it locks the screen). False where neither answers; keys are
// still held back while a locker holds the keyboard (the key guard). Each question is bounded
// by a short timeout and starts no service that is not running.
namespace sessionLock {

bool locked();

} // namespace sessionLock

} // namespace veltrune::driver
