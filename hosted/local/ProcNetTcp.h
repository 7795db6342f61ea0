#pragma once

#include <QByteArrayView>
#include <QHostAddress>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace veltrune::ProcNetTcp {

// One socket of the kernel's TCP tables (/proc/net/tcp and /proc/net/tcp6).
struct Entry {
    QHostAddress local;
    quint16 localPort = 0;
    // The kernel's TCP state number: 0x0A is LISTEN.
    int state = 0;
    // The owner of the socket.
    std::uint32_t uid = 0;

    bool operator==(const Entry& other) const {
        return local.isEqual(other.local, QHostAddress::StrictConversion) && localPort == other.localPort &&
               state == other.state && uid == other.uid;
    }
};

inline constexpr int listenState = 0x0A;

// Reads the text of /proc/net/tcp (`ipv6` false) or /proc/net/tcp6 (true): the header line and
// every line that is not a well-formed socket line are skipped. Addresses are the kernel's
// 32-bit words in this machine's byte order, ports and states hexadecimal, uids decimal.
std::vector<Entry> parse(QByteArrayView text, bool ipv6);

// The owners of the listening sockets that take a connection to 127.0.0.1 on `port`: those
// bound to 127.0.0.1, to every IPv4 address, to every address (IPv6 "::", which takes IPv4
// too unless it is IPv6-only), or to the IPv4-mapped ::ffff:127.0.0.1.
std::vector<std::uint32_t> loopbackListenerOwners(const std::vector<Entry>& entries, quint16 port);

// The owners of the listeners that take a connection to 127.0.0.1 on a port; none when the
// socket tables cannot be read.
using ListenerOwners = std::function<std::optional<std::vector<std::uint32_t>>(quint16 port)>;

// The owners read from this machine's /proc/net/tcp and /proc/net/tcp6.
ListenerOwners systemListenerOwners();

// Whether what answers on 127.0.0.1:`port` is `uid`'s own: there is a listener, and every
// listening socket that takes such a connection belongs to `uid`. Any local program may listen on
// a loopback port; one of another user, or tables that cannot be read, count as not the user's.
bool onlyListenersOf(const ListenerOwners& owners, quint16 port, std::uint32_t uid);
// The same for this machine's tables and this process's user.
bool listenerIsOwn(quint16 port);

} // namespace veltrune::ProcNetTcp
