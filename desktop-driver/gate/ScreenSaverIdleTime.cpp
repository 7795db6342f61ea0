/*
 * Reads the user's idle time from the X screen-saver extension over a display connection opened in
 * the constructor and closed in the destructor, answering 0 seconds on every failure. A timed lock
 * lets one caller query at a time, and loseDisplay() sets a flag that ends both waiting and
 * querying.
 */
#include "desktop-driver/gate/ScreenSaverIdleTime.h"

#include <chrono>

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

namespace veltrune::driver {

struct ScreenSaverIdleTime::Connection {
    Display* display = nullptr;
    XScreenSaverInfo* info = nullptr;
};

ScreenSaverIdleTime::ScreenSaverIdleTime() {
    // Connection threads ask for the idle time while the main thread may use Xlib too.
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    int eventBase = 0;
    int errorBase = 0;
    XScreenSaverInfo* info = nullptr;
    // Without the extension, info stays null: hasDisplay() still reports true but idleSeconds()
    // answers 0.
    if (XScreenSaverQueryExtension(display, &eventBase, &errorBase) != 0) {
        info = XScreenSaverAllocInfo();
    }
    m_connection = std::make_unique<Connection>(Connection{display, info});
}

ScreenSaverIdleTime::~ScreenSaverIdleTime() {
    if (m_connection) {
        if (m_connection->info != nullptr) {
            XFree(m_connection->info);
        }
        XCloseDisplay(m_connection->display);
    }
}

bool ScreenSaverIdleTime::hasDisplay() const { return m_connection != nullptr; }

void ScreenSaverIdleTime::loseDisplay() { m_lost = true; }

double ScreenSaverIdleTime::idleSeconds() const {
    if (!m_connection || m_connection->info == nullptr) {
        return 0.0;
    }
    // A caller that waits while another one found the display gone must not wait for good.
    std::unique_lock lock(m_lock, std::defer_lock);
    // Trying in 5 ms slices lets a waiter notice m_lost within about 5 ms and give up.
    while (!lock.try_lock_for(std::chrono::milliseconds(5))) {
        if (m_lost) {
            return 0.0;
        }
    }
    // Checked again once locked, since the display may have been lost while waiting.
    if (m_lost) {
        return 0.0;
    }
    if (XScreenSaverQueryInfo(m_connection->display, DefaultRootWindow(m_connection->display), m_connection->info) ==
        0) {
        return 0.0;
    }
    // The extension counts milliseconds: 90500 becomes 90.5 seconds.
    return static_cast<double>(m_connection->info->idle) / 1000.0;
}

} // namespace veltrune::driver
