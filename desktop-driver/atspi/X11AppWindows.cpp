#include "desktop-driver/atspi/X11AppWindows.h"

#include "desktop-driver/keys/X11KeyGuard.h"
#include "desktop-driver/keys/X11KeyMap.h"
#include "desktop-driver/keys/X11ProcessWindows.h"

#include <X11/extensions/XTest.h>

#include <cstdlib>

namespace veltrune::driver {

namespace {

using x11KeyMap::Connection;

Connection openDisplay() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        return nullptr;
    }
    x11KeyMap::handleErrors();
    return Connection(XOpenDisplay(nullptr));
}

} // namespace

bool X11AppWindows::activate(std::int32_t pid) {
    const Connection display = openDisplay();
    if (!display || pid <= 0) {
        return false;
    }
    X11ProcessWindows windows(display.get(), pid);
    const std::vector<Window> found = windows.windows(true);
    if (found.empty()) {
        return false;
    }
    const Window window = found.front();
    const Window root = DefaultRootWindow(display.get());
    // Ask a window manager, when there is one, and do it ourselves for a display without.
    XEvent activate{};
    activate.xclient.type = ClientMessage;
    activate.xclient.window = window;
    activate.xclient.message_type = XInternAtom(display.get(), "_NET_ACTIVE_WINDOW", False);
    activate.xclient.format = 32;
    activate.xclient.data.l[0] = 2;  // a request on the user's behalf
    activate.xclient.data.l[1] = CurrentTime;
    XSendEvent(display.get(), root, False, SubstructureRedirectMask | SubstructureNotifyMask, &activate);
    XRaiseWindow(display.get(), window);
    XSetInputFocus(display.get(), window, RevertToParent, CurrentTime);
    // A round trip, so that everything has reached the server before the keys follow.
    return x11KeyMap::synced(display.get());
}

std::optional<KeyGate> X11AppWindows::gate(std::int32_t pid) {
    const Connection display = openDisplay();
    if (!display || pid <= 0) {
        return std::nullopt;
    }
    X11KeyGuard guard(display.get(), pid);
    const KeyGate gate = guard.grabWaiting();
    guard.letGo();
    return gate;
}

std::optional<KeyGate> X11AppWindows::sendKey(std::int32_t pid, std::uint32_t keysym) {
    const Connection display = openDisplay();
    if (!display || pid <= 0) {
        return std::nullopt;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    const KeyCode key = XKeysymToKeycode(display.get(), keysym);
    if (key == 0 || !XTestQueryExtension(display.get(), &event, &error, &major, &minor)) {
        return std::nullopt;
    }
    X11KeyGuard guard(display.get(), pid);
    const KeyGate gate = guard.grabWaiting();
    if (gate == KeyGate::open) {
        // Under the same grab of the server: the key reaches what the guard found.
        XTestFakeKeyEvent(display.get(), key, True, CurrentTime);
        XTestFakeKeyEvent(display.get(), key, False, CurrentTime);
    }
    guard.letGo();
    return gate;
}

} // namespace veltrune::driver
