#include "desktop-driver/keys/X11TypingKeyboard.h"

#include "desktop-driver/keys/BoundKeysRecord.h"
#include "desktop-driver/keys/KeyboardState.h"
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

#include <poll.h>
#include <unistd.h>

namespace veltrune::driver {

namespace {

using Clock = std::chrono::steady_clock;

// Errors of the display are answers: the last one on this thread's connection.
thread_local int lastError = Success;

int recordError(Display*, XErrorEvent* error) {
    lastError = error->error_code;
    return 0;
}

void handleErrors() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(recordError); });
}

// Sends everything queued and waits for the answers; false when any request failed.
bool synced(Display* display) {
    lastError = Success;
    XSync(display, False);
    return lastError == Success;
}

struct Close {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, Close>;

struct FreeMap {
    void operator()(XkbDescPtr map) const { XkbFreeKeyboard(map, 0, True); }
};
using KeyboardMap = std::unique_ptr<XkbDescRec, FreeMap>;

KeyboardMap readMap(Display* display) {
    return KeyboardMap(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
}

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

// A spare keycode's own mapping, as it was before typing bound it.
struct Original {
    unsigned char types[XkbNumKbdGroups] = {};
    unsigned char groups = 0;
    unsigned char width = 0;
    std::vector<KeySym> symbols;
};

Original originalOf(XkbDescPtr map, int keycode) {
    Original original;
    const XkbSymMapRec& entry = map->map->key_sym_map[keycode];
    std::copy(std::begin(entry.kt_index), std::end(entry.kt_index), std::begin(original.types));
    original.groups = entry.group_info;
    original.width = entry.width;
    const KeySym* symbols = XkbKeySymsPtr(map, keycode);
    original.symbols.assign(symbols, symbols + XkbKeyNumSyms(map, keycode));
    return original;
}

bool carriesNoSymbol(XkbDescPtr map, int keycode) {
    const KeySym* symbols = XkbKeySymsPtr(map, keycode);
    return std::all_of(symbols, symbols + XkbKeyNumSyms(map, keycode),
                       [](KeySym symbol) { return symbol == NoSymbol; });
}

bool holdsOnly(XkbDescPtr map, int keycode, std::uint32_t keysym) {
    return XkbKeyNumSyms(map, keycode) == 1 && XkbKeySymsPtr(map, keycode)[0] == keysym;
}

// Sends the changes of the key symbols of `map` from `first` to `last`, in one request.
bool sendRange(Display* display, XkbDescPtr map, int first, int last) {
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(first);
    changes.num_key_syms = static_cast<unsigned char>(last - first + 1);
    lastError = Success;
    const Bool sent = XkbChangeMap(display, map, &changes);
    return sent != False && synced(display);
}

// The spare keycodes typing holds bound, process-wide, so that they can be given back when
// the driver ends on a signal.
struct Ledger {
    std::timed_mutex mutex;
    std::map<std::uint8_t, std::pair<std::uint32_t, Original>> bound;
    bool closed = false;
};

Ledger& ledger() {
    static Ledger* instance = new Ledger;  // never destroyed: used while the process ends
    return *instance;
}

// Gives each keycode of `bound` that still holds the keysym typing bound its own mapping
// back; leaves alone one the person's layout changed since. Call with the ledger locked.
bool restoreBound(Display* display, std::map<std::uint8_t, std::pair<std::uint32_t, Original>>& bound) {
    if (bound.empty()) {
        return true;
    }
    const KeyboardMap map = readMap(display);
    if (!map) {
        return false;
    }
    int first = 256;
    int last = -1;
    for (const auto& [keycode, binding] : bound) {
        if (!holdsOnly(map.get(), keycode, binding.first)) {
            continue;
        }
        const Original& original = binding.second;
        KeySym* symbols = XkbResizeKeySyms(map.get(), keycode, static_cast<int>(original.symbols.size()));
        if (symbols == nullptr) {
            return false;
        }
        std::copy(original.symbols.begin(), original.symbols.end(), symbols);
        XkbSymMapRec& entry = map->map->key_sym_map[keycode];
        std::copy(std::begin(original.types), std::end(original.types), std::begin(entry.kt_index));
        entry.group_info = original.groups;
        entry.width = original.width;
        first = std::min<int>(first, keycode);
        last = std::max<int>(last, keycode);
    }
    bound.clear();
    return last < 0 || sendRange(display, map.get(), first, last);
}

// Keeps the record of what `bound` holds, for a driver that starts after this one ends
// without giving the keycodes back. Call with the ledger locked.
void recordBound(Display* display, const std::map<std::uint8_t, std::pair<std::uint32_t, Original>>& bound) {
    boundKeysRecord::Record record;
    record.display = DisplayString(display);
    for (const auto& [keycode, binding] : bound) {
        boundKeysRecord::Entry entry;
        entry.keycode = keycode;
        entry.keysym = binding.first;
        std::copy(std::begin(binding.second.types), std::end(binding.second.types), entry.types.begin());
        entry.groups = binding.second.groups;
        entry.width = binding.second.width;
        entry.symbols.assign(binding.second.symbols.begin(), binding.second.symbols.end());
        record.entries.push_back(std::move(entry));
    }
    boundKeysRecord::write(record);
}

// The keycodes of `record` that hold exactly what typing binds (its keysym alone, one level of
// one group) and are no modifier key, each with its own mapping where the map can take it.
std::map<std::uint8_t, std::pair<std::uint32_t, Original>> stillBound(Display* display,
                                                                     const boundKeysRecord::Record& record) {
    std::map<std::uint8_t, std::pair<std::uint32_t, Original>> found;
    const KeyboardMap map = readMap(display);
    XModifierKeymap* modifiers = XGetModifierMapping(display);
    if (!map || modifiers == nullptr) {
        if (modifiers != nullptr) {
            XFreeModifiermap(modifiers);
        }
        return found;
    }
    std::vector<bool> modifierKey(256, false);
    for (int index = 0; index < 8 * modifiers->max_keypermod; ++index) {
        modifierKey[modifiers->modifiermap[index]] = true;
    }
    XFreeModifiermap(modifiers);
    for (const boundKeysRecord::Entry& entry : record.entries) {
        const int keycode = entry.keycode;
        if (keycode < map->min_key_code || keycode > map->max_key_code || modifierKey[keycode] ||
            XkbKeyNumGroups(map.get(), keycode) != 1 || XkbKeyKeyTypeIndex(map.get(), keycode, 0) != XkbOneLevelIndex ||
            !holdsOnly(map.get(), keycode, entry.keysym) ||
            std::any_of(entry.types.begin(), entry.types.end(),
                        [&](std::uint8_t type) { return type >= map->map->num_types; })) {
            continue;
        }
        Original original;
        std::copy(entry.types.begin(), entry.types.end(), std::begin(original.types));
        original.groups = entry.groups;
        original.width = entry.width;
        original.symbols.assign(entry.symbols.begin(), entry.symbols.end());
        found.emplace(entry.keycode, std::make_pair(entry.keysym, std::move(original)));
    }
    return found;
}

} // namespace

struct X11TypingKeyboard::State {
    Connection display;
    std::int32_t pid = 0;
    Window root = 0;
    Atom pidAtom = 0;
    Atom protocolsAtom = 0;
    Atom pingAtom = 0;
    std::unordered_map<std::uint32_t, Stroke> strokes;
    std::vector<std::uint8_t> spare;
    std::map<std::uint8_t, Original> originals;
    KeyCode shift = 0;
    std::vector<std::pair<KeyCode, bool>> queued;  // key events not yet sent
    long stamp = 0;
    bool restored = false;
};

bool X11TypingKeyboard::available() { return openDisplay() != nullptr; }

std::unique_ptr<X11TypingKeyboard> X11TypingKeyboard::open(std::int32_t pid) {
    auto state = std::make_unique<State>();
    state->display = openDisplay();
    if (!state->display || pid <= 0) {
        return nullptr;
    }
    Display* display = state->display.get();
    state->pid = pid;
    state->root = DefaultRootWindow(display);
    state->pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    state->protocolsAtom = XInternAtom(display, "WM_PROTOCOLS", False);
    state->pingAtom = XInternAtom(display, "_NET_WM_PING", False);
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
    // Read just before the change: the keycodes between keep what they hold now.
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
    restored = keyboardState::giveBack(display) && restored;
    return synced(display) && restored;
}

bool X11TypingKeyboard::press(Stroke stroke) {
    if (stroke.shift) {
        m_state->queued.emplace_back(m_state->shift, true);
    }
    m_state->queued.emplace_back(stroke.keycode, true);
    m_state->queued.emplace_back(stroke.keycode, false);
    if (stroke.shift) {
        m_state->queued.emplace_back(m_state->shift, false);
    }
    return true;
}

bool X11TypingKeyboard::flush() {
    Display* display = m_state->display.get();
    if (m_state->queued.empty()) {
        return true;
    }
    // No key goes out while the person holds a modifier down or the layout changed.
    if (!keyboardState::await(display, heldLimit)) {
        return false;
    }
    for (const auto& [keycode, down] : m_state->queued) {
        XTestFakeKeyEvent(display, keycode, down ? True : False, CurrentTime);
    }
    m_state->queued.clear();
    XFlush(display);
    return true;
}

bool X11TypingKeyboard::caughtUp(bool everyConnection) {
    Display* display = m_state->display.get();
    if (!flush()) {
        return false;
    }
    // The process's windows that answer pings: children of the root, or their children where
    // a window manager framed them.
    std::vector<Window> windows;
    const auto look = [&](Window window) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        bool owned = false;
        if (XGetWindowProperty(display, window, m_state->pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count,
                               &after, &data) == Success &&
            data != nullptr && format == 32 && count == 1) {
            owned = static_cast<std::int32_t>(*reinterpret_cast<unsigned long*>(data)) == m_state->pid;
        }
        if (data != nullptr) {
            XFree(data);
        }
        if (!owned) {
            return false;
        }
        if (!everyConnection) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.map_state != IsViewable) {
                return true;
            }
        }
        Atom* protocols = nullptr;
        int protocolCount = 0;
        if (XGetWMProtocols(display, window, &protocols, &protocolCount) != 0) {
            if (std::find(protocols, protocols + protocolCount, m_state->pingAtom) != protocols + protocolCount) {
                windows.push_back(window);
            }
            XFree(protocols);
        }
        return true;
    };
    lastError = Success;
    const auto children = [display](Window window) {
        Window root = 0;
        Window parent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        std::vector<Window> found;
        if (XQueryTree(display, window, &root, &parent, &list, &count) != 0 && list != nullptr) {
            found.assign(list, list + count);
        }
        if (list != nullptr) {
            XFree(list);
        }
        return found;
    };
    for (const Window top : children(m_state->root)) {
        if (!look(top)) {
            for (const Window client : children(top)) {
                look(client);
            }
        }
    }
    // One ping each; the answers come back to the root window in any order.
    std::map<Window, long> waiting;
    for (const Window window : windows) {
        XEvent ping{};
        ping.xclient.type = ClientMessage;
        ping.xclient.window = window;
        ping.xclient.message_type = m_state->protocolsAtom;
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = static_cast<long>(m_state->pingAtom);
        ping.xclient.data.l[1] = ++m_state->stamp;
        ping.xclient.data.l[2] = static_cast<long>(window);
        lastError = Success;
        XSendEvent(display, window, False, NoEventMask, &ping);
        if (synced(display)) {
            waiting.emplace(window, m_state->stamp);
        }
    }
    const auto until = Clock::now() + pingLimit;
    while (!waiting.empty()) {
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != m_state->protocolsAtom ||
                event.xclient.format != 32 || static_cast<Atom>(event.xclient.data.l[0]) != m_state->pingAtom) {
                continue;
            }
            const auto found = waiting.find(static_cast<Window>(event.xclient.data.l[2]));
            if (found != waiting.end() && found->second == event.xclient.data.l[1]) {
                waiting.erase(found);
            }
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count();
        if (waiting.empty()) {
            break;
        }
        if (left <= 0) {
            return false;
        }
        pollfd connection{XConnectionNumber(display), POLLIN, 0};
        ::poll(&connection, 1, static_cast<int>(std::min<long long>(left, 100)));
    }
    return true;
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
