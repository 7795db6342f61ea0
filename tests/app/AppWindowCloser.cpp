/*
 * Closes a process's windows over its own X connection. It reads `_NET_WM_PID` on each direct
 * child of the root window and sends every viewable match the same WM_DELETE_WINDOW client message
 * a close button sends. The result only says that at least one window was asked, not that any
 * closed.
 */
#include "tests/app/AppWindowCloser.h"

// Xlib after everything else: its macros break Qt's headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace veltrune::test {

bool closeWindowsOf(qint64 pid) {
    // A null name uses the DISPLAY environment variable; no display means false.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    int asked = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            // The property holds one 32-bit CARDINAL, which Xlib returns as an unsigned long, so
            // exactly one item must equal `pid`.
            const bool owned = XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                                  &items, &after, &data) == Success &&
                               data != nullptr && items == 1 && qint64(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data != nullptr) {
                XFree(data);
            }
            // Windows that are unmapped or not viewable are skipped, though they belong to the
            // process.
            XWindowAttributes attributes {};
            if (!owned || XGetWindowAttributes(display, children[i], &attributes) == 0 ||
                attributes.map_state != IsViewable) {
                continue;
            }
            XEvent event {};
            event.xclient.type = ClientMessage;
            event.xclient.window = children[i];
            event.xclient.message_type = protocols;
            // The WM_PROTOCOLS form: format 32, the protocol atom in l[0], a timestamp in l[1].
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(deleteWindow);
            event.xclient.data.l[1] = CurrentTime;
            // With no event mask the event goes to the client that created the window.
            XSendEvent(display, children[i], False, NoEventMask, &event);
            ++asked;
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    // Waits until the server has taken every queued message before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);
    return asked > 0;
}

} // namespace veltrune::test
