#include "desktop-driver/keys/X11TypingKeyboard.h"

#include "desktop-driver/keys/AccessXPacing.h"
#include "desktop-driver/keys/BoundKeysRecord.h"
#include "desktop-driver/keys/KeyboardState.h"
#include "desktop-driver/keys/X11KeyGuard.h"
#include "desktop-driver/keys/X11KeyMap.h"
#include "desktop-driver/keys/X11Ping.h"
#include "desktop-driver/protocol/DriverError.h"
#include "desktop-driver/server/DriverDirectory.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include <unistd.h>

namespace veltrune::driver {

namespace {

using namespace x11KeyMap;
using Clock = std::chrono::steady_clock;

Connection openDisplay() {
    handleErrors();
    Connection display(XOpenDisplay(nullptr));
    if (!display) {
        return display;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    if (!XTestQueryExtension(display.get(), &event, &error, &major, &minor)) {
        return nullptr;
    }
    int opcode = 0;
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(display.get(), &opcode, &event, &error, &major, &minor)) {
        return nullptr;
    }
    return display;
}

// The spare keycodes typing holds bound, process-wide, so that they can be given back when
// the driver ends on a signal.
struct Ledger {
    std::timed_mutex mutex;
    Bound bound;
    bool closed = false;
};

Ledger& ledger() {
    static Ledger* instance = new Ledger;  // never destroyed: used while the process ends
    return *instance;
}

} // namespace

struct X11TypingKeyboard::State {
    Connection display;
    std::int32_t pid = 0;
    Window root = 0;
    Atom pidAtom = 0;
    x11Ping::Pings ping;
    std::unordered_map<std::uint32_t, Stroke> strokes;
    std::vector<std::uint8_t> spare;
    std::map<std::uint8_t, Original> originals;
    KeyCode shift = 0;
    std::vector<Stroke> queued;  // keys not yet sent
    bool restored = false;

    // The focus and the keyboard, asked on this connection while the server is grabbed.
    std::unique_ptr<X11KeyGuard> guard;
    // How the keyboard's AccessX controls want keys paced, read when typing began.
    AccessXPacing pacing{AccessXPacing::Controls{}};
    // Keys of typing's own held down now, in the order pressed.
    std::vector<KeyCode> down;

    // Sends a key event and notes it.
    void send(KeyCode keycode, bool press);
    // The key events of a stroke, in order: Shift held around the key, or with Sticky Keys on
    // pressed and released before it (it then holds for the next key; a key pressed while a
    // modifier is held may turn Sticky Keys off).
    std::vector<std::pair<KeyCode, bool>> eventsOf(const Stroke& stroke) const;
    // Lets go of every key of typing's own still held down.
    void releaseAll();
    // The same where no window sees the releases (see X11KeyGuard::releaseUnseen); with the
    // server grabbed.
    void releaseUnseen();
    // When Bounce Keys lets every press of `stroke` through at the earliest; absent while that
    // depends on a release still on its way.
    std::optional<Clock::time_point> pressableAt(const Stroke& stroke) const;
    // Holds the server grabbed and checks the focus, that no other program holds the keyboard,
    // and the keyboard's state: whether keys may go out now. Throws when the focus left the app
    // or the layout changed while typing (the grab let go); `keyboardHeld` while another
    // program holds the keyboard, `modifierHeld` while the person holds a modifier down,
    // `failed` when the state could not be read (the grab let go each time).
    // `checkModifiers` false while typing holds a modifier of its own down: a keyboard held
    // then throws at once.
    enum class Gate { open, keyboardHeld, modifierHeld, failed };
    Gate grab(bool checkModifiers);
    // Sends one stroke, Slow Keys on: each press held down until the server passed it on,
    // the server grabbed only while it may pass it on. Leaves the server grabbed; false when
    // the server did not pass a press on (every key let go).
    bool holdStroke(const Stroke& stroke);
    // Whether Bounce Keys may ignore a press of `keycode`: it is the key released last.
    bool mayBounce(KeyCode keycode) const;
    // Sends a press that Bounce Keys may ignore and sees it arrive, the server grabbed: the
    // server ignores it until its timer for the delay has fired, and that timer may fire late
    // however long typing waited. While the server holds the key up, the key is released and
    // pressed again once the delay has passed anew (the grab let go meanwhile). Leaves the
    // server grabbed; false when no press went through (every key let go).
    bool pressConfirmed(KeyCode keycode);
};

bool X11TypingKeyboard::available() { return openDisplay() != nullptr; }

std::unique_ptr<X11TypingKeyboard> X11TypingKeyboard::open(std::int32_t pid, std::chrono::milliseconds bounceMargin) {
    auto state = std::make_unique<State>();
    state->display = openDisplay();
    if (!state->display || pid <= 0) {
        return nullptr;
    }
    Display* display = state->display.get();
    state->pid = pid;
    state->root = DefaultRootWindow(display);
    state->pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    state->ping = x11Ping::Pings(display);
    // The answers to pings come to the root window.
    XSelectInput(display, state->root, SubstructureNotifyMask);

    int minimum = 0;
    int maximum = 0;
    XDisplayKeycodes(display, &minimum, &maximum);
    int width = 0;
    KeySym* core = XGetKeyboardMapping(display, static_cast<KeyCode>(minimum), maximum - minimum + 1, &width);
    const KeyboardMap map = readMap(display);
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    if (core == nullptr || map == nullptr || modifiers == nullptr) {
        if (core != nullptr) {
            XFree(core);
        }
        if (modifiers != nullptr) {
            XFreeModifiermap(modifiers);
        }
        return nullptr;
    }
    // A key types the symbol of its first column as it is, that of its second with Shift.
    for (const int column : {0, 1}) {
        for (int keycode = minimum; keycode <= maximum && column < width; ++keycode) {
            const KeySym symbol = core[(keycode - minimum) * width + column];
            if (symbol != NoSymbol && symbol <= 0xFFFFFFFF) {
                state->strokes.emplace(static_cast<std::uint32_t>(symbol),
                                       Stroke{static_cast<std::uint8_t>(keycode), column == 1});
            }
        }
    }
    std::vector<bool> modifierKey(256, false);
    for (int index = 0; index < 8 * modifiers->max_keypermod; ++index) {
        modifierKey[modifiers->modifiermap[index]] = true;
    }
    for (int keycode = std::max(minimum, 8); keycode <= std::min(maximum, 255); ++keycode) {
        bool coreEmpty = true;
        for (int column = 0; column < width; ++column) {
            coreEmpty = coreEmpty && core[(keycode - minimum) * width + column] == NoSymbol;
        }
        if (coreEmpty && carriesNoSymbol(map.get(), keycode) && !modifierKey[keycode]) {
            state->spare.push_back(static_cast<std::uint8_t>(keycode));
            state->originals.emplace(static_cast<std::uint8_t>(keycode), originalOf(map.get(), keycode));
        }
    }
    // Shift is whichever key the modifier map gives it: Shift_L, else Shift_R (a layout may
    // make the left one switch groups), else any other key of the Shift row that is no lock
    // or group switch.
    const auto levelOne = [&](KeyCode keycode) {
        return keycode >= minimum && keycode <= maximum ? core[(keycode - minimum) * width] : NoSymbol;
    };
    for (const KeySym wanted : {KeySym(XK_Shift_L), KeySym(XK_Shift_R), KeySym(NoSymbol)}) {
        for (int index = 0; index < modifiers->max_keypermod && state->shift == 0; ++index) {
            const KeyCode keycode = modifiers->modifiermap[ShiftMapIndex * modifiers->max_keypermod + index];
            const KeySym symbol = keycode != 0 ? levelOne(keycode) : NoSymbol;
            const bool shiftKey = symbol == XK_Shift_L || symbol == XK_Shift_R;
            const bool lockOrGroup = symbol == XK_Caps_Lock || symbol == XK_Shift_Lock ||
                                     (symbol >= XK_ISO_Lock && symbol <= XK_ISO_Last_Group_Lock);
            if (symbol != NoSymbol && (wanted != NoSymbol ? symbol == wanted : !shiftKey && !lockOrGroup)) {
                state->shift = keycode;
            }
        }
    }
    XFree(core);
    XFreeModifiermap(modifiers);
    if (state->shift == 0 || !keyboardState::take(display) || !synced(display)) {
        return nullptr;
    }

    // The app's windows, and AccessX: Bounce Keys and Slow Keys decide which presses arrive,
    // so typing paces its keys to their delays (it never changes them).
    state->guard = std::make_unique<X11KeyGuard>(display, pid);
    XkbDescPtr controls = XkbAllocKeyboard();
    if (controls == nullptr || XkbGetControls(display, XkbAllControlsMask, controls) != Success) {
        if (controls != nullptr) {
            XkbFreeKeyboard(controls, 0, True);
        }
        return nullptr;
    }
    const unsigned int enabled = controls->ctrls->enabled_ctrls;
    AccessXPacing::Controls pacing;
    if ((enabled & XkbBounceKeysMask) != 0) {
        pacing.bounceKeys = std::chrono::milliseconds(controls->ctrls->debounce_delay);
    }
    if ((enabled & XkbSlowKeysMask) != 0) {
        pacing.slowKeys = std::chrono::milliseconds(controls->ctrls->slow_keys_delay);
    }
    pacing.stickyKeys = (enabled & XkbStickyKeysMask) != 0;
    XkbFreeKeyboard(controls, 0, True);
    state->pacing = AccessXPacing(pacing, bounceMargin);
    return std::unique_ptr<X11TypingKeyboard>(new X11TypingKeyboard(std::move(state)));
}

X11TypingKeyboard::X11TypingKeyboard(std::unique_ptr<State> state) : m_state(std::move(state)) {}

X11TypingKeyboard::~X11TypingKeyboard() { restore(); }

std::optional<TypingKeyboard::Stroke> X11TypingKeyboard::stroke(std::uint32_t keysym) const {
    const auto found = m_state->strokes.find(keysym);
    if (found == m_state->strokes.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::vector<std::uint8_t> X11TypingKeyboard::spareKeycodes() const { return m_state->spare; }

bool X11TypingKeyboard::bind(const std::vector<keyBatches::Binding>& bindings) {
    if (bindings.empty()) {
        return true;
    }
    Ledger& book = ledger();
    const std::lock_guard lock(book.mutex);
    if (book.closed) {
        return false;
    }
    Display* display = m_state->display.get();
    // Read and written under one grab of the server: the keycodes between keep what they
    // hold, whatever another client changes meanwhile.
    const ServerGrab grab(display);
    const KeyboardMap map = readMap(display);
    if (!map) {
        return false;
    }
    int first = 256;
    int last = -1;
    for (const keyBatches::Binding& binding : bindings) {
        const auto original = m_state->originals.find(binding.keycode);
        if (original == m_state->originals.end()) {
            return false;
        }
        const auto held = book.bound.find(binding.keycode);
        const bool ours = held != book.bound.end() ? holdsOnly(map.get(), binding.keycode, held->second.first)
                                                   : carriesNoSymbol(map.get(), binding.keycode);
        if (!ours) {
            return false;
        }
        int oneLevel[XkbNumKbdGroups] = {XkbOneLevelIndex, XkbOneLevelIndex, XkbOneLevelIndex, XkbOneLevelIndex};
        XkbMapChangesRec ignored{};
        if (XkbChangeTypesOfKey(map.get(), binding.keycode, 1, XkbGroup1Mask, oneLevel, &ignored) != Success) {
            return false;
        }
        XkbKeySymsPtr(map.get(), binding.keycode)[0] = binding.keysym;
        first = std::min<int>(first, binding.keycode);
        last = std::max<int>(last, binding.keycode);
    }
    // Noted before the request goes out: a signal may end the driver right after it.
    for (const keyBatches::Binding& binding : bindings) {
        book.bound[binding.keycode] = {binding.keysym, m_state->originals.at(binding.keycode)};
    }
    recordBound(display, book.bound);
    return sendRange(display, map.get(), first, last);
}

bool X11TypingKeyboard::restore() {
    if (m_state->restored) {
        return true;
    }
    m_state->restored = true;
    Display* display = m_state->display.get();
    bool restored = false;
    {
        Ledger& book = ledger();
        const std::lock_guard lock(book.mutex);
        restored = restoreBound(display, book.bound);
        recordBound(display, book.bound);
    }
    {
        // The locks read and written as one step: no key of the person's comes between.
        const ServerGrab grab(display);
        restored = keyboardState::giveBack(display) && restored;
    }
    return synced(display) && restored;
}

namespace {

// Strokes sent under one grab of the server at most, so that a grab lasts a few milliseconds.
constexpr std::size_t burstStrokes = 32;
// With Slow Keys on, the server is grabbed this long before a held key may be passed on, so
// that a late wake-up cannot let it pass on unchecked.
constexpr std::chrono::milliseconds slowKeysWatch{60};
// Longest wait, past the Slow Keys delay, for the server to pass a held key on.
constexpr std::chrono::seconds slowKeysLimit{2};
// Longest wait, past the Bounce Keys delay, for the server to take a press.
constexpr std::chrono::seconds bounceKeysLimit{2};

bool keyDown(Display* display, KeyCode keycode) {
    char keys[32] = {};
    XQueryKeymap(display, keys);
    return (static_cast<unsigned char>(keys[keycode / 8]) & (1U << (keycode % 8))) != 0;
}

} // namespace

void X11TypingKeyboard::State::send(KeyCode keycode, bool press) {
    XTestFakeKeyEvent(display.get(), keycode, press ? True : False, CurrentTime);
    if (press) {
        down.push_back(keycode);
    } else {
        std::erase(down, keycode);
        pacing.released(keycode, std::nullopt);
    }
}

std::vector<std::pair<KeyCode, bool>> X11TypingKeyboard::State::eventsOf(const Stroke& stroke) const {
    if (!stroke.shift) {
        return {{stroke.keycode, true}, {stroke.keycode, false}};
    }
    if (pacing.controls().stickyKeys) {
        return {{shift, true}, {shift, false}, {stroke.keycode, true}, {stroke.keycode, false}};
    }
    return {{shift, true}, {stroke.keycode, true}, {stroke.keycode, false}, {shift, false}};
}

void X11TypingKeyboard::State::releaseAll() {
    while (!down.empty()) {
        send(down.back(), false);
    }
}

void X11TypingKeyboard::State::releaseUnseen() {
    if (!down.empty()) {
        guard->releaseUnseen([this] { releaseAll(); });
    }
}

std::optional<Clock::time_point> X11TypingKeyboard::State::pressableAt(const Stroke& stroke) const {
    std::optional<Clock::time_point> at = pacing.pressAllowedAt(stroke.keycode);
    if (stroke.shift) {
        const std::optional<Clock::time_point> shiftAt = pacing.pressAllowedAt(shift);
        at = at && shiftAt ? std::optional(std::max(*at, *shiftAt)) : std::nullopt;
    }
    return at;
}

X11TypingKeyboard::State::Gate X11TypingKeyboard::State::grab(bool checkModifiers) {
    Display* const connection = display.get();
    // Nobody else is served until the grab ends: the focus stays where it is now, and no
    // other program takes the keyboard, until the keys that follow have been delivered.
    const KeyGate gate = guard->grab();
    const auto letGo = [&] { guard->letGo(); };
    if (gate != KeyGate::open) {
        // A key of typing's own held down must not stay down; its release reaches no window
        // where the keyboard can be had.
        releaseUnseen();
        letGo();
        if (gate == KeyGate::elsewhere) {
            queued.clear();
            throw DriverError::focusLostWhileTyping();
        }
        if (!checkModifiers) {
            queued.clear();
            throw DriverError::keyboardHeld(DriverError::composeFailed());
        }
        return Gate::keyboardHeld;
    }
    if (!checkModifiers) {
        return Gate::open;
    }
    // The whole keyboard state: no modifier or group-switch key held, the layout as typing
    // left it.
    switch (keyboardState::now(connection)) {
    case keyboardState::Keys::go:
        return Gate::open;
    case keyboardState::Keys::held:
        letGo();
        return Gate::modifierHeld;
    case keyboardState::Keys::changed:
        letGo();
        queued.clear();
        throw DriverError::keyboardChangedWhileTyping();
    case keyboardState::Keys::ended:
        break;
    }
    letGo();
    return Gate::failed;
}

bool X11TypingKeyboard::State::holdStroke(const Stroke& stroke) {
    Display* const connection = display.get();
    const std::chrono::milliseconds delay = pacing.controls().slowKeys;
    bool first = true;
    for (const auto& [keycode, press] : eventsOf(stroke)) {
        if (!press) {
            send(keycode, false);
            continue;
        }
        if (!first) {
            grab(false);  // still grabbed: only the focus is checked again
        }
        first = false;
        // The server passes the press on once the key has been held for the delay; until then
        // a release drops it. The press reaches the server before this moment ends.
        const auto sentAt = Clock::now();
        send(keycode, true);
        if (delay > slowKeysWatch) {
            guard->letGo();
            std::this_thread::sleep_until(sentAt + delay - slowKeysWatch);
            grab(false);
        }
        // Grabbed, the focus in the app: the press may be passed on now.
        while (!keyDown(connection, keycode)) {
            if (Clock::now() >= sentAt + delay + slowKeysLimit) {
                releaseUnseen();
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

bool X11TypingKeyboard::State::mayBounce(KeyCode keycode) const {
    return pacing.pressAllowedAt(keycode) != Clock::time_point{};
}

bool X11TypingKeyboard::State::pressConfirmed(KeyCode keycode) {
    Display* const connection = display.get();
    const std::chrono::milliseconds delay = pacing.controls().bounceKeys;
    const auto until = Clock::now() + delay + bounceKeysLimit;
    auto margin = AccessXPacing::margin;
    send(keycode, true);
    while (!keyDown(connection, keycode)) {
        // Ignored. X Test sends no second press of a key it holds down (for a modifier, none at
        // all), so the key is released first: ignored as well, it starts the delay afresh.
        send(keycode, false);
        if (Clock::now() >= until) {
            releaseUnseen();
            return false;
        }
        guard->letGo();
        const auto released = Clock::now();
        pacing.settled(released);
        std::this_thread::sleep_until(released + delay + margin);
        margin *= 2;  // the timer was late once: allow it more
        grab(false);  // the focus checked again; a key of typing's own may be down
        send(keycode, true);
    }
    return true;
}

bool X11TypingKeyboard::press(Stroke stroke) {
    m_state->queued.push_back(stroke);
    return true;
}

bool X11TypingKeyboard::flush() {
    State& state = *m_state;
    // Keys go out a short burst at a time, each under a grab of the server that begins with a
    // check of the focus, of the keyboard and of its state: no key reaches a window of another
    // app or a program that holds the keyboard (typing waits a moment for it to let go, and
    // ends otherwise), and none goes out while the person holds a modifier down (it would
    // change the keys; typing waits a little for it to be released).
    const auto heldUntil = Clock::now() + heldLimit;
    std::optional<Clock::time_point> keyboardHeldSince;
    std::size_t next = 0;
    while (next < state.queued.size()) {
        // Outside a grab: the wait for Bounce Keys (every release before has been settled).
        if (const auto pressable = state.pressableAt(state.queued[next])) {
            std::this_thread::sleep_until(*pressable);
        }
        const State::Gate gate = state.grab(true);
        if (gate == State::Gate::keyboardHeld) {
            keyboardHeldSince = keyboardHeldSince.value_or(Clock::now());
            if (Clock::now() >= *keyboardHeldSince + X11KeyGuard::heldLimit) {
                state.queued.clear();
                throw DriverError::keyboardHeld(DriverError::composeFailed());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        keyboardHeldSince.reset();
        if (gate == State::Gate::modifierHeld && Clock::now() < heldUntil) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        if (gate != State::Gate::open) {
            state.queued.clear();
            return false;
        }
        bool held = true;
        if (state.pacing.holdsEachPress()) {
            held = state.holdStroke(state.queued[next++]);
        } else {
            for (std::size_t sent = 0; next < state.queued.size() && sent < burstStrokes; ++sent, ++next) {
                const Stroke& stroke = state.queued[next];
                // A press Bounce Keys would ignore waits for a burst of its own.
                const auto pressable = state.pacing.paced() ? state.pressableAt(stroke) : std::nullopt;
                if (sent > 0 && state.pacing.paced() && (!pressable || *pressable > Clock::now())) {
                    break;
                }
                for (const auto& [keycode, press] : state.eventsOf(stroke)) {
                    if (!press || !state.mayBounce(keycode)) {
                        state.send(keycode, press);
                    } else if (!state.pressConfirmed(keycode)) {
                        held = false;
                        break;
                    }
                }
                if (!held) {
                    break;
                }
            }
        }
        const bool delivered = state.guard->letGo() && held && state.down.empty();
        state.pacing.settled(Clock::now());
        if (!delivered) {
            state.queued.clear();
            return false;
        }
    }
    state.queued.clear();
    return true;
}

bool X11TypingKeyboard::caughtUp(bool everyConnection) {
    if (!flush()) {
        return false;
    }
    // The process's windows, found as the window manager publishes them or anywhere in the tree.
    return x11Ping::answered(m_state->display.get(), m_state->guard->windows().windows(!everyConnection),
                             m_state->ping, pingLimit);
}

void X11TypingKeyboard::restoreOnExit() {
    Ledger& book = ledger();
    // A typing thread in the middle of a request finishes it first; a display that stopped
    // answering holds the driver's end only so long.
    std::unique_lock lock(book.mutex, std::defer_lock);
    if (!lock.try_lock_for(std::chrono::seconds(2))) {
        return;
    }
    book.closed = true;
    const bool locksOwed = keyboardState::close();
    if (book.bound.empty() && !locksOwed) {
        return;
    }
    const Connection display = openDisplay();
    if (display) {
        restoreBound(display.get(), book.bound);
        recordBound(display.get(), book.bound);
        const ServerGrab grab(display.get());
        keyboardState::giveBack(display.get());
    }
}

void X11TypingKeyboard::recordBindingsIn(const std::filesystem::path& directory) {
    // Only in a directory that is the user's own; the server's start fails on another.
    try {
        driverDirectory::prepare(directory);
    } catch (const std::exception&) {
        return;
    }
    boundKeysRecord::keepIn(directory);
    const Connection display = openDisplay();
    if (!display) {
        return;
    }
    Ledger& book = ledger();
    const std::lock_guard lock(book.mutex);
    for (const auto& left : boundKeysRecord::leftBehind(directory, DisplayString(display.get()))) {
        auto bound = stillBound(display.get(), left.record);
        if (restoreBound(display.get(), bound)) {
            ::unlink(left.file.c_str());
        }
    }
}

} // namespace veltrune::driver
