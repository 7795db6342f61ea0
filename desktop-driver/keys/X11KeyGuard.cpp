#include "desktop-driver/keys/X11KeyGuard.h"

#include "desktop-driver/keys/X11KeyMap.h"

#include <thread>

namespace veltrune::driver {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds heldPoll{20};

} // namespace

X11KeyGuard::X11KeyGuard(Display* display, std::int32_t pid) : m_display(display), m_windows(display, pid) {}

bool X11KeyGuard::takeKeyboard() {
    return XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync,
                         CurrentTime) == GrabSuccess;
}

KeyGate X11KeyGuard::grab() {
    XGrabServer(m_display);
    if (!m_windows.hasFocus()) {
        return KeyGate::elsewhere;
    }
    if (!takeKeyboard()) {
        return KeyGate::held;
    }
    XUngrabKeyboard(m_display, CurrentTime);
    return KeyGate::open;
}

KeyGate X11KeyGuard::grabWaiting() {
    const auto until = Clock::now() + heldLimit;
    KeyGate gate = grab();
    while (gate == KeyGate::held && Clock::now() < until) {
        letGo();
        std::this_thread::sleep_for(heldPoll);
        gate = grab();
    }
    return gate;
}

bool X11KeyGuard::letGo() {
    XUngrabServer(m_display);
    return x11KeyMap::synced(m_display);
}

void X11KeyGuard::releaseUnseen(const std::function<void()>& release) {
    const bool taken = takeKeyboard();
    release();
    if (taken) {
        XUngrabKeyboard(m_display, CurrentTime);
    }
}

} // namespace veltrune::driver
