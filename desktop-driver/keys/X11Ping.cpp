#include "desktop-driver/keys/X11Ping.h"

#include "desktop-driver/keys/X11KeyMap.h"

#include <algorithm>
#include <map>

#include <poll.h>

namespace veltrune::driver::x11Ping {

using Clock = std::chrono::steady_clock;

Pings::Pings(Display* display)
    : protocols(XInternAtom(display, "WM_PROTOCOLS", False)), ping(XInternAtom(display, "_NET_WM_PING", False)) {}

bool answered(Display* display, const std::vector<Window>& windows, Pings& pings, std::chrono::milliseconds limit) {
    std::vector<Window> pinged;
    for (const Window window : windows) {
        Atom* protocols = nullptr;
        int protocolCount = 0;
        if (XGetWMProtocols(display, window, &protocols, &protocolCount) != 0) {
            if (std::find(protocols, protocols + protocolCount, pings.ping) != protocols + protocolCount) {
                pinged.push_back(window);
            }
            XFree(protocols);
        }
    }
    if (pinged.empty()) {
        return false;
    }
    // One ping each; the answers come back to the root window in any order.
    std::map<Window, long> waiting;
    for (const Window window : pinged) {
        XEvent ping{};
        ping.xclient.type = ClientMessage;
        ping.xclient.window = window;
        ping.xclient.message_type = pings.protocols;
        ping.xclient.format = 32;
        ping.xclient.data.l[0] = static_cast<long>(pings.ping);
        ping.xclient.data.l[1] = ++pings.stamp;
        ping.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display, window, False, NoEventMask, &ping);
        if (x11KeyMap::synced(display)) {
            waiting.emplace(window, pings.stamp);
        }
    }
    const auto until = Clock::now() + limit;
    while (!waiting.empty()) {
        while (XPending(display) > 0) {
            XEvent event{};
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != pings.protocols ||
                event.xclient.format != 32 || static_cast<Atom>(event.xclient.data.l[0]) != pings.ping) {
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

} // namespace veltrune::driver::x11Ping
