#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace veltrune::driver {

// The X11 windows of one process (those that carry its _NET_WM_PID, and the windows inside
// them), seen through one connection to the display, so that a caller holding the server
// grabbed can ask on that same connection. Errors of the display (a window that vanished) make
// a window count as not the process's. Include only in files compiled on their own (the X
// headers' macros break others).
class X11ProcessWindows final {
public:
    X11ProcessWindows(Display* display, std::int32_t pid);

    // The windows that carry the process's _NET_WM_PID: the clients a window manager lists in
    // _NET_CLIENT_LIST and the children of the root (unmanaged ones such as a toolkit's leader
    // window); where no window manager publishes a list, every window of the tree, however
    // deep a window manager nests its clients. With `viewableOnly`, only mapped ones whose
    // ancestors are mapped too.
    std::vector<Window> windows(bool viewableOnly);
    // Whether the keyboard focus rests in one of the process's windows now: on such a window
    // or a window inside one. With the focus following the pointer, the window under the
    // pointer counts. Holds only as long as nobody else can move the focus (the server
    // grabbed) or for the moment it was asked.
    bool hasFocus();

private:
    // The values of a window's 32-bit property of `type`; absent when it has none.
    std::optional<std::vector<unsigned long>> property(Window window, Atom name, Atom type, long most);
    bool owned(Window window);
    std::vector<Window> children(Window window);
    Window parentOf(Window window);

    Display* m_display;
    std::int32_t m_pid;
    Window m_root;
    Atom m_pidAtom;
    Atom m_clientListAtom;
    // Windows seen to be the process's: a window id is the process's connection's for as long
    // as that connection lasts, so one seen once stays one.
    std::set<Window> m_known;
};

} // namespace veltrune::driver
