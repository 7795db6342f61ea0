#include "XKeyboardProbe.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

namespace {

std::optional<XkbStateRec> keyboardState() {
    Display* const display = open();
    XkbStateRec state{};
    if (!display || XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    return state;
}

} // namespace

std::optional<bool> capsLock() {
    const auto state = keyboardState();
    if (!state) {
        return std::nullopt;
    }
    return (state->locked_mods & LockMask) != 0;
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

std::optional<int> lockedGroup() {
    const auto state = keyboardState();
    if (!state) {
        return std::nullopt;
    }
    return state->locked_group;
}

bool lockGroup(int group) {
    Display* const display = open();
    if (!display) {
        return false;
    }
    const Bool sent = XkbLockGroup(display, XkbUseCoreKbd, static_cast<unsigned int>(group));
    XSync(display, False);
    return sent != False;
}

bool key(unsigned long keysym, bool down) {
    Display* const display = open();
    const KeyCode keycode = display ? XKeysymToKeycode(display, keysym) : 0;
    if (keycode == 0) {
        return false;
    }
    XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
    XSync(display, False);
    return true;
}

bool setKeysym(int keycode, unsigned long keysym) {
    Display* const display = open();
    if (!display) {
        return false;
    }
    KeySym symbol = keysym;
    XChangeKeyboardMapping(display, keycode, 1, &symbol, 1);
    XSync(display, False);
    return true;
}

bool setLayout(const std::vector<std::string>& arguments) {
    std::vector<char*> argv{const_cast<char*>("setxkbmap")};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawnp(&child, "setxkbmap", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace xKeyboardProbe
