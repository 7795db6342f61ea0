#include "XKeyboardProbe.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdio>

namespace xKeyboardProbe {

namespace {

// One connection, open until the process ends: an X server resets its keyboard map and state
// when its last client leaves, which would hide what typing left behind.
Display* open() {
    static Display* const display = XOpenDisplay(nullptr);
    return display;
}

} // namespace

std::optional<std::string> keymap() {
    Display* const display = open();
    if (!display) {
        return std::nullopt;
    }
    int minimum = 0;
    int maximum = 0;
    XDisplayKeycodes(display, &minimum, &maximum);
    int width = 0;
    KeySym* core = XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &width);
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
    std::string text;
    char line[64];
    for (int keycode = minimum; keycode <= maximum; ++keycode) {
        std::snprintf(line, sizeof line, "%d:", keycode);
        text += line;
        for (int column = 0; core != nullptr && column < width; ++column) {
            std::snprintf(line, sizeof line, " %lx", core[(keycode - minimum) * width + column]);
            text += line;
        }
        if (xkb != nullptr) {
            const XkbSymMapRec& map = xkb->map->key_sym_map[keycode];
            std::snprintf(line, sizeof line, " | types %d %d %d %d groups %x width %d |", map.kt_index[0],
                          map.kt_index[1], map.kt_index[2], map.kt_index[3], map.group_info, map.width);
            text += line;
            for (int index = 0; index < XkbKeyNumSyms(xkb, keycode); ++index) {
                std::snprintf(line, sizeof line, " %lx", XkbKeySymsPtr(xkb, keycode)[index]);
                text += line;
            }
            std::snprintf(line, sizeof line, " | actions %d", XkbKeyNumActions(xkb, keycode));
            text += line;
        }
        text += '\n';
    }
    if (xkb != nullptr) {
        XkbFreeKeyboard(xkb, 0, True);
    }
    if (core != nullptr) {
        XFree(core);
    }
    return text;
}

std::optional<bool> capsLock() {
    Display* const display = open();
    if (!display) {
        return std::nullopt;
    }
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    return (state.locked_mods & LockMask) != 0;
}

bool setCapsLock(bool on) {
    Display* const display = open();
    if (!display) {
        return false;
    }
    const Bool sent = XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    XSync(display, False);
    return sent != False;
}

} // namespace xKeyboardProbe
