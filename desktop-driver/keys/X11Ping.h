#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <vector>

namespace veltrune::driver {

// Whether windows have handled every event sent to them before: each one that takes
// _NET_WM_PING is pinged, and its client answers once it has read its events up to the ping.
// Include only in files compiled on their own (the X headers' macros break others).
namespace x11Ping {

// The atoms of a ping, interned on one connection, and the number of the last ping sent.
struct Pings {
    Pings() = default;
    explicit Pings(Display* display);
    Atom protocols = 0;
    Atom ping = 0;
    long stamp = 0;
};

// Pings each of `windows` that takes pings, and waits until every one has answered, for up to
// `limit`. The answers come to the root window: the connection must select its substructure
// events. False when one did not answer in time, or none of the windows takes pings (never
// taken for caught up).
bool answered(Display* display, const std::vector<Window>& windows, Pings& pings, std::chrono::milliseconds limit);

} // namespace x11Ping

} // namespace veltrune::driver
