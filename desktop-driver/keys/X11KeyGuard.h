#pragma once

#include "desktop-driver/keys/KeyGate.h"
#include "desktop-driver/keys/X11ProcessWindows.h"

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>

namespace veltrune::driver {

// The one check before any synthetic key goes to the app on X11. Keys reach the window with
// the keyboard focus, unless a client holds the keyboard: then every key goes to that client,
// wherever the focus rests (screen lockers grab the keyboard and leave the focus alone). A
// menu left open holds the pointer (Chromium's menus grab only the pointer) and takes the keys
// the app gets. So, under a grab of the server, which keeps all of it as it is until the keys
// sent under it have been delivered: the focus must rest in a window of the app, and no other
// client may hold the keyboard or the pointer, nor keep either frozen. That is asked by
// grabbing each on a window of the guard's own that is never mapped: the server answers
// AlreadyGrabbed while another client holds it, and otherwise refuses the unmapped window
// (GrabNotViewable) without a grab ever beginning, so no window sees a focus event.
//
// Include only in files compiled on their own (the X headers' macros break others).
class X11KeyGuard final {
public:
    X11KeyGuard(Display* display, std::int32_t pid);
    ~X11KeyGuard();
    X11KeyGuard(const X11KeyGuard&) = delete;
    X11KeyGuard& operator=(const X11KeyGuard&) = delete;

    // How long a key waits while another program holds the keyboard: a window manager's
    // switcher or a menu closing lets go within it; a screen locker does not.
    static constexpr std::chrono::milliseconds heldLimit{2000};

    // Grabs the server and looks. The server stays grabbed whatever the answer (letGo ends
    // it): the keys sent meanwhile reach what was found.
    KeyGate grab();
    // grab(), asked again while another program holds the keyboard, for up to heldLimit
    // (the server not grabbed between); the server stays grabbed as for grab().
    KeyGate grabWaiting();
    // Ends the grab of the server once it has handled every request before; false when one
    // of them failed.
    bool letGo();
    // Runs `release`, which sends key releases, where no window sees them: under a grab of
    // the keyboard of the guard's own, when it can take one (another program holding the
    // keyboard gets them). Call with the server grabbed.
    void releaseUnseen(const std::function<void()>& release);

    X11ProcessWindows& windows() { return m_windows; }

private:
    // Whether another client holds the keyboard or the pointer, or keeps one frozen.
    bool heldElsewhere();

    Display* m_display;
    X11ProcessWindows m_windows;
    // Never mapped: grabs on it only tell whether another client holds the device.
    Window m_probe = 0;
};

} // namespace veltrune::driver
