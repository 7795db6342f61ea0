#include "desktop-driver/keys/KeyboardState.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <mutex>
#include <optional>

namespace veltrune::driver::keyboardState {

namespace {

// What typing changed of the keyboard state, process-wide.
struct Taken {
    std::timed_mutex mutex;
    bool closed = false;
    bool active = false;
    unsigned int lockable = 0;  // the modifiers whose locks typing lets go of
    unsigned int heldMask = 0;  // the modifiers a held or latched key must not add to keys
    // The locks the person wants once typing ends: those let go of at the start, each one
    // flipped whenever the person locks it again while typing (they pressed its key).
    unsigned int owed = 0;
    std::optional<unsigned int> lockedGroup;  // the locked group let go of, when not the first
};

Taken& taken() {
    static Taken* instance = new Taken;  // never destroyed: used while the process ends
    return *instance;
}

std::optional<XkbStateRec> stateOf(Display* display) {
    XkbStateRec state{};
    if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) {
        return std::nullopt;
    }
    return state;
}

} // namespace

bool take(Display* display) {
    Taken& book = taken();
    const std::lock_guard lock(book.mutex);
    if (book.closed) {
        return false;
    }
    const std::optional<XkbStateRec> state = stateOf(display);
    if (!state) {
        return false;
    }
    // Num Lock only changes the keypad, which typing never uses.
    const unsigned int numLock = XkbKeysymToModifiers(display, XK_Num_Lock);
    book.lockable = 0xFFu & ~numLock;
    book.heldMask = (ShiftMask | ControlMask | Mod1Mask | Mod2Mask | Mod3Mask | Mod4Mask | Mod5Mask) & ~numLock;
    book.owed = state->locked_mods & book.lockable;
    book.lockedGroup.reset();
    if (book.owed != 0) {
        XkbLockModifiers(display, XkbUseCoreKbd, book.owed, 0);
    }
    if (state->latched_mods != 0) {
        XkbLatchModifiers(display, XkbUseCoreKbd, state->latched_mods, 0);
    }
    if (state->locked_group != 0) {
        book.lockedGroup = static_cast<unsigned int>(state->locked_group);
        XkbLockGroup(display, XkbUseCoreKbd, 0);
    }
    if (state->latched_group != 0) {
        XkbLatchGroup(display, XkbUseCoreKbd, 0);
    }
    book.active = true;
    XSync(display, False);
    return true;
}

Keys now(Display* display) {
    Taken& book = taken();
    const std::lock_guard lock(book.mutex);
    if (book.closed || !book.active) {
        return Keys::ended;
    }
    const std::optional<XkbStateRec> state = stateOf(display);
    if (!state) {
        return Keys::ended;
    }
    if (const unsigned int locked = state->locked_mods & book.lockable; locked != 0) {
        book.owed ^= locked;
        XkbLockModifiers(display, XkbUseCoreKbd, locked, 0);
    }
    if (state->locked_group != 0 || state->latched_group != 0 || (state->latched_mods & book.heldMask) != 0) {
        return Keys::changed;
    }
    if ((state->base_mods & book.heldMask) != 0 || state->base_group != 0) {
        return Keys::held;
    }
    return Keys::go;
}

bool giveBack(Display* display) {
    Taken& book = taken();
    const std::lock_guard lock(book.mutex);
    if (!book.active) {
        return true;
    }
    const std::optional<XkbStateRec> state = stateOf(display);
    if (!state) {
        return false;
    }
    book.active = false;
    // A lock the person set since the last look is their change too.
    const unsigned int locked = state->locked_mods & book.lockable;
    const unsigned int wanted = book.owed ^ locked;
    if (wanted != locked) {
        XkbLockModifiers(display, XkbUseCoreKbd, wanted | locked, wanted);
    }
    // A group the person locked while typing stays theirs.
    if (book.lockedGroup && state->locked_group == 0 && state->latched_group == 0) {
        XkbLockGroup(display, XkbUseCoreKbd, *book.lockedGroup);
    }
    book.owed = 0;
    book.lockedGroup.reset();
    XSync(display, False);
    return true;
}

bool close() {
    Taken& book = taken();
    std::unique_lock lock(book.mutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::seconds(2))) {
        return false;
    }
    book.closed = true;
    return book.active;
}

} // namespace veltrune::driver::keyboardState
