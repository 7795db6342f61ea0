/*
 * Reads and changes the X display's keyboard for the tests. It writes the keyboard map out as
 * text, reads and locks Caps Lock and the layout group through XKB state, presses keys through
 * XTest, remaps single keycodes, loads layouts through a setxkbmap child process, and sets the
 * AccessX controls. The free functions share one connection that is opened on first use and never
 * closed, and each one that changes something syncs before returning. KeycodeFlipper works on a
 * connection and a thread of its own instead, rewriting one keycode and counting how many of its
 * writes were gone when read back.
 */
#include "XKeyboardProbe.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace xKeyboardProbe {

namespace {

// One connection, open until the process ends: an X server resets its keyboard map and state
// when its last client leaves, which would hide what typing left behind.
Display* open() {
    // A function-local static is opened once, even with several threads; a failed open is cached
    // too, so every later call also sees no display.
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
    // For example, a range of 8 to 255 asks for 248 keycodes below.
    XDisplayKeycodes(display, &minimum, &maximum);
    int width = 0;
    // The core map comes back keycode-major with `width` symbols per keycode, hence the index
    // (keycode - minimum) * width + column.
    KeySym* core = XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &width);
    // Either map may be missing; each missing part is skipped, so the text still has one line per
    // keycode.
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
    std::string text;
    char line[64];
    for (int keycode = minimum; keycode <= maximum; ++keycode) {
        // Each line reads "keycode: core symbols | types, groups, width | XKB symbols | actions
        // count".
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
    // A failed XkbGetState is reported as absent, the same as having no display.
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
    // Only locked modifiers are read, so Caps Lock counts as on when it is toggled, not while a
    // key is merely held.
    return (state->locked_mods & LockMask) != 0;
}

bool setCapsLock(bool on) {
    Display* const display = open();
    if (!display) {
        return false;
    }
    // The mask limits the change to Lock: a value of LockMask sets it and 0 clears it, and other
    // locked modifiers are left alone.
    const Bool sent = XkbLockModifiers(display, XkbUseCoreKbd, LockMask, on ? LockMask : 0);
    // Syncing makes the server handle the lock before a following capsLock() reads it.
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
    // XKeysymToKeycode gives 0 when no key has the keysym, so one check covers both the missing
    // display and the missing key.
    const KeyCode keycode = display ? XKeysymToKeycode(display, keysym) : 0;
    if (keycode == 0) {
        return false;
    }
    // The last argument is a delay, and CurrentTime (0) sends the event at once.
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
    // One symbol per keycode for one keycode: the key's core map shrinks to this single column.
    XChangeKeyboardMapping(display, keycode, 1, &symbol, 1);
    XSync(display, False);
    return true;
}

bool setLayout(const std::vector<std::string>& arguments) {
    // argv[0] is the program name; the strings belong to the caller's vector, which outlives the
    // spawn and the wait.
    std::vector<char*> argv{const_cast<char*>("setxkbmap")};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    // posix_spawnp searches PATH, and environ hands this process's environment, DISPLAY included,
    // to the child.
    if (::posix_spawnp(&child, "setxkbmap", nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    // True only when the child is reaped, exited normally and returned 0; a child killed by a
    // signal gives false.
    return ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool setAccessX(int bounceKeys, int slowKeys, bool stickyKeys) {
    Display* const display = open();
    if (!display) {
        return false;
    }
    XkbDescPtr xkb = XkbAllocKeyboard();
    if (xkb == nullptr || XkbGetControls(display, XkbAllControlsMask, xkb) != Success) {
        return false;
    }
    XkbControlsPtr controls = xkb->ctrls;
    // All three are cleared first, so each call sets the whole state from its arguments:
    // setAccessX(0, 0) turns everything off.
    controls->enabled_ctrls &= ~static_cast<unsigned int>(XkbBounceKeysMask | XkbSlowKeysMask | XkbStickyKeysMask);
    if (stickyKeys) {
        controls->enabled_ctrls |= XkbStickyKeysMask;
        // The two-keys option turns Sticky Keys off when two keys are pressed together.
        controls->ax_options |= XkbAX_TwoKeysMask;
    } else {
        controls->ax_options &= ~static_cast<unsigned short>(XkbAX_TwoKeysMask);
    }
    // A delay is written only when its control is turned on; 0 leaves the old delay in place with
    // the control off.
    if (bounceKeys > 0) {
        controls->enabled_ctrls |= XkbBounceKeysMask;
        controls->debounce_delay = static_cast<unsigned short>(bounceKeys);
    }
    if (slowKeys > 0) {
        controls->enabled_ctrls |= XkbSlowKeysMask;
        controls->slow_keys_delay = static_cast<unsigned short>(slowKeys);
    }
    // The mask names the parts of ctrls that the server takes over; anything outside it keeps its
    // value on the server.
    const Bool sent = XkbSetControls(
        display, XkbControlsEnabledMask | XkbBounceKeysMask | XkbSlowKeysMask | XkbStickyKeysMask | XkbAccessXKeysMask,
        xkb);
    XkbFreeKeyboard(xkb, 0, True);
    XSync(display, False);
    return sent != False;
}

std::optional<std::string> accessX() {
    Display* const display = open();
    if (!display) {
        return std::nullopt;
    }
    XkbDescPtr xkb = XkbAllocKeyboard();
    if (xkb == nullptr || XkbGetControls(display, XkbAllControlsMask, xkb) != Success) {
        return std::nullopt;
    }
    const XkbControlsPtr controls = xkb->ctrls;
    char line[160];
    // The enabled controls and options are written in hex, and the delays as the server reports
    // them.
    std::snprintf(line, sizeof line, "enabled %x bounce %u slow %u repeat %u/%u options %x", controls->enabled_ctrls,
                  controls->debounce_delay, controls->slow_keys_delay, controls->repeat_delay,
                  controls->repeat_interval, controls->ax_options);
    XkbFreeKeyboard(xkb, 0, True);
    return std::string(line);
}

struct KeycodeFlipper::State {
    int keycode = 0;
    std::atomic<bool> stop{false};
    std::atomic<long> flips{0};
    std::atomic<long> undone{0};
    std::thread thread;

    void run() {
        // A second connection makes its map changes come from a client other than the shared one.
        Display* const display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return;
        }
        // Reads the keycode's first XKB symbol fresh from the server on each call, and 0 when the
        // key has none.
        const auto firstSymbol = [display, this]() -> KeySym {
            XkbDescPtr map = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
            const KeySym symbol = map != nullptr && XkbKeyNumSyms(map, keycode) > 0 ? XkbKeySymsPtr(map, keycode)[0] : 0;
            if (map != nullptr) {
                XkbFreeKeyboard(map, 0, True);
            }
            return symbol;
        };
        // Fetches the whole map, changes one symbol and sends back only that key's symbols, as the
        // changes record names.
        const auto write = [display, this](KeySym symbol) {
            XkbDescPtr map = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
            // A keycode without symbols is never written, yet flips still count, and since each
            // readback is then 0, every flip also counts as undone.
            if (map == nullptr || XkbKeyNumSyms(map, keycode) == 0) {
                return;
            }
            XkbKeySymsPtr(map, keycode)[0] = symbol;
            XkbMapChangesRec changes{};
            changes.changed = XkbKeySymsMask;
            changes.first_key_sym = static_cast<KeyCode>(keycode);
            changes.num_key_syms = 1;
            XkbChangeMap(display, map, &changes);
            XSync(display, False);
            XkbFreeKeyboard(map, 0, True);
        };
        const KeySym original = firstSymbol();
        for (long flip = 0; !stop; ++flip) {
            // Cycles through 4096 consecutive values so that consecutive writes always differ:
            // flip 4097 writes 0x0100E001 again.
            const KeySym symbol = 0x0100E000 + (flip % 4096);
            write(symbol);
            ++flips;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // If another client rewrote the key during the 1 ms pause, the readback differs and
            // the flip counts as undone.
            if (firstSymbol() != symbol) {
                ++undone;
            }
        }
        // Puts back the symbol read before the first flip.
        write(original);
        XCloseDisplay(display);
    }
};

KeycodeFlipper::KeycodeFlipper(int keycode) : m_state(new State) {
    m_state->keycode = keycode;
    // The thread starts only after keycode is set, so run reads the final value.
    m_state->thread = std::thread([state = m_state] { state->run(); });
}

KeycodeFlipper::~KeycodeFlipper() {
    stop();
    // stop() has joined the thread by now, so it never touches the deleted State.
    delete m_state;
}

void KeycodeFlipper::stop() {
    m_state->stop = true;
    // The joinable check turns a second call, as the destructor makes after an explicit stop, into
    // a no-op.
    if (m_state->thread.joinable()) {
        m_state->thread.join();
    }
}

long KeycodeFlipper::flips() const { return m_state->flips; }
long KeycodeFlipper::undone() const { return m_state->undone; }

} // namespace xKeyboardProbe
