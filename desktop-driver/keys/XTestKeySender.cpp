#include "desktop-driver/keys/XTestKeySender.h"

#include "desktop-driver/atspi/AtspiKeySender.h"
#include "desktop-driver/atspi/X11AppWindows.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace veltrune::driver {

void XTestKeySender::post(std::uint16_t keyCode, std::int32_t pid, std::uint64_t flags) {
    const auto symbol = AtspiKeySender::keysym(keyCode);
    if (!symbol || flags != 0 || !X11AppWindows::focused(pid)) {
        return;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    const KeyCode key = XKeysymToKeycode(display, *symbol);
    if (key != 0) {
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
    }
    XSync(display, False);
    XCloseDisplay(display);
}

} // namespace veltrune::driver
