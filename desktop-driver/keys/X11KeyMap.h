#pragma once

#include "desktop-driver/keys/BoundKeysRecord.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace veltrune::driver {

// The keyboard map of an X display as X Test typing changes it: reading it, the own mapping of
// a spare keycode, binding and giving back, and errors of the display taken as answers (never
// fatal). Only the typing's own files include this (the X headers' macros break Qt's).
namespace x11KeyMap {

// Errors of the display become answers, from now on, on every connection of the process.
void handleErrors();
// Sends everything queued and waits for the answers; false when any request failed.
bool synced(Display* display);

struct CloseDisplay {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, CloseDisplay>;

struct FreeMap {
    void operator()(XkbDescPtr map) const { XkbFreeKeyboard(map, 0, True); }
};
using KeyboardMap = std::unique_ptr<XkbDescRec, FreeMap>;

KeyboardMap readMap(Display* display);

// A spare keycode's own mapping, as it was before typing bound it.
struct Original {
    unsigned char types[XkbNumKbdGroups] = {};
    unsigned char groups = 0;
    unsigned char width = 0;
    std::vector<KeySym> symbols;
};

// Keycodes typing holds bound: the keysym bound to each, and the keycode's own mapping.
using Bound = std::map<std::uint8_t, std::pair<std::uint32_t, Original>>;

Original originalOf(XkbDescPtr map, int keycode);
bool carriesNoSymbol(XkbDescPtr map, int keycode);
bool holdsOnly(XkbDescPtr map, int keycode, std::uint32_t keysym);

// Holds the server grabbed for its lifetime: a map read and the change written from it are one
// step, so that no other client's change to a key between comes undone.
class ServerGrab {
public:
    explicit ServerGrab(Display* display) : m_display(display) { XGrabServer(display); }
    ~ServerGrab() {
        XUngrabServer(m_display);
        XFlush(m_display);
    }
    ServerGrab(const ServerGrab&) = delete;
    ServerGrab& operator=(const ServerGrab&) = delete;

private:
    Display* m_display;
};

// Sends the changes of the key symbols of `map` from `first` to `last`, in one request.
bool sendRange(Display* display, XkbDescPtr map, int first, int last);

// Gives each keycode of `bound` that still holds the keysym typing bound its own mapping
// back; leaves alone one the person's layout changed since. Empties `bound`.
bool restoreBound(Display* display, Bound& bound);
// Keeps the record of what `bound` holds, for a driver that starts after this one ends
// without giving the keycodes back.
void recordBound(Display* display, const Bound& bound);
// The keycodes of `record` that hold exactly what typing binds (its keysym alone, one level of
// one group) and are no modifier key, each with its own mapping where the map can take it.
Bound stillBound(Display* display, const boundKeysRecord::Record& record);

} // namespace x11KeyMap

} // namespace veltrune::driver
