#pragma once

#include "desktop-driver/gate/IdleTimeSource.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace veltrune::driver {

// The user's idle time from the X server: the time since the last keyboard, pointer or other
// input event, as the screen-saver extension measures it. Holds a connection of its own to
// the display, used by one caller at a time. Without the display or the extension it reports
// 0 seconds, so that a gate never skips asking because it wrongly believes nobody is there.
class ScreenSaverIdleTime final : public IdleTimeSource {
public:
    // Connects to the display named by DISPLAY. Make it before anything else in the process
    // uses Xlib.
    ScreenSaverIdleTime();
    ~ScreenSaverIdleTime() override;
    ScreenSaverIdleTime(const ScreenSaverIdleTime&) = delete;
    ScreenSaverIdleTime& operator=(const ScreenSaverIdleTime&) = delete;

    // Whether the display answered.
    bool hasDisplay() const;
    double idleSeconds() const override;
    // The display is gone: from now on the idle time is 0 seconds and the connection is
    // never touched again. Any thread; callers waiting for the connection give up.
    void loseDisplay();

private:
    struct Connection;
    std::unique_ptr<Connection> m_connection;
    mutable std::timed_mutex m_lock;
    std::atomic<bool> m_lost{false};
};

} // namespace veltrune::driver
