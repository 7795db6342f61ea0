#include "desktop-driver/keys/X11KeyGuard.h"

#include "desktop-driver/keys/X11KeyMap.h"

#include <thread>

namespace veltrune::driver {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds heldPoll{20};

} // namespace

X11KeyGuard::X11KeyGuard(Display* display, std::int32_t pid) : m_display(display), m_windows(display, pid) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    m_probe = XCreateWindow(display, DefaultRootWindow(display), -1, -1, 1, 1, 0, CopyFromParent, InputOnly,
                            CopyFromParent, CWOverrideRedirect, &attributes);
}

X11KeyGuard::~X11KeyGuard() {
    XDestroyWindow(m_display, m_probe);
    XFlush(m_display);
}

bool X11KeyGuard::heldElsewhere() {
    // A grab that began after all (it never should on a window never mapped) ends at once.
    const int keyboard = XGrabKeyboard(m_display, m_probe, False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (keyboard == GrabSuccess) {
        XUngrabKeyboard(m_display, CurrentTime);
    }
    if (keyboard == AlreadyGrabbed || keyboard == GrabFrozen) {
        return true;
    }
    const int pointer =
        XGrabPointer(m_display, m_probe, False, 0, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (pointer == GrabSuccess) {
        XUngrabPointer(m_display, CurrentTime);
    }
    return pointer == AlreadyGrabbed || pointer == GrabFrozen;
}

KeyGate X11KeyGuard::grab() {
    XGrabServer(m_display);
    if (!m_windows.hasFocus()) {
        return KeyGate::elsewhere;
    }
    return heldElsewhere() ? KeyGate::held : KeyGate::open;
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
    // A grab of the keyboard on the root window: the releases come to this connection alone.
    const bool taken = XGrabKeyboard(m_display, DefaultRootWindow(m_display), False, GrabModeAsync, GrabModeAsync,
                                     CurrentTime) == GrabSuccess;
    release();
    if (taken) {
        XUngrabKeyboard(m_display, CurrentTime);
    }
}

} // namespace veltrune::driver
