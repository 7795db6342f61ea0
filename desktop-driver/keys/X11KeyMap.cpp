#include "desktop-driver/keys/X11KeyMap.h"

#include <algorithm>
#include <iterator>
#include <mutex>

namespace veltrune::driver::x11KeyMap {

namespace {

// Errors of the display are answers: the last one on this thread's connection.
thread_local int lastError = Success;

int recordError(Display*, XErrorEvent* error) {
    lastError = error->error_code;
    return 0;
}

} // namespace

void handleErrors() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(recordError); });
}

bool synced(Display* display) {
    lastError = Success;
    XSync(display, False);
    return lastError == Success;
}

KeyboardMap readMap(Display* display) {
    return KeyboardMap(XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd));
}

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

bool sendRange(Display* display, XkbDescPtr map, int first, int last) {
    XkbMapChangesRec changes{};
    changes.changed = XkbKeySymsMask;
    changes.first_key_sym = static_cast<KeyCode>(first);
    changes.num_key_syms = static_cast<unsigned char>(last - first + 1);
    lastError = Success;
    const Bool sent = XkbChangeMap(display, map, &changes);
    return sent != False && synced(display);
}

bool restoreBound(Display* display, Bound& bound) {
    if (bound.empty()) {
        return true;
    }
    const ServerGrab grab(display);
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

void recordBound(Display* display, const Bound& bound) {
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

Bound stillBound(Display* display, const boundKeysRecord::Record& record) {
    Bound found;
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

} // namespace veltrune::driver::x11KeyMap
