#include "hosted/local/ProcNetTcp.h"

#include <QFile>
#include <QList>
#include <QtEndian>

#include <array>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace veltrune::ProcNetTcp {

namespace {

// Every character a hexadecimal digit, at most `maxDigits` of them (and at least one).
std::optional<std::uint32_t> hexNumber(QByteArrayView text, qsizetype maxDigits) {
    // The digit limit bounds the result, so the 32-bit value cannot overflow: a port allows 4
    // digits (at most 0xFFFF), a state 2 and an address word 8.
    if (text.isEmpty() || text.size() > maxDigits) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            return std::nullopt;
        }
        value = (value << 4) | std::uint32_t(digit);
    }
    return value;
}

std::optional<std::uint32_t> decimalNumber(QByteArrayView text) {
    // Ten digits are the most a 32-bit number has. The sum is kept in 64 bits, so "4294967296" is
    // caught by the range check below instead of wrapping.
    if (text.isEmpty() || text.size() > 10) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + std::uint64_t(c - '0');
    }
    if (value > 0xFFFFFFFFu) {
        return std::nullopt;
    }
    return std::uint32_t(value);
}

// The kernel prints each 32-bit word of an address as the number it holds in memory: stored back
// in this machine's byte order, the words give the address's bytes in network order.
std::optional<QHostAddress> address(QByteArrayView hex, bool ipv6) {
    // An IPv4 address is one word of 8 hex digits; an IPv6 address is four.
    const qsizetype words = ipv6 ? 4 : 1;
    if (hex.size() != words * 8) {
        return std::nullopt;
    }
    std::array<quint8, 16> bytes{};
    for (qsizetype i = 0; i < words; ++i) {
        const std::optional<std::uint32_t> word = hexNumber(hex.sliced(i * 8, 8), 8);
        if (!word) {
            return std::nullopt;
        }
        // Copying the parsed word in host byte order restores the kernel's in-memory bytes. On a
        // little-endian machine, "0100007F" parses to 0x0100007F, which is stored as 7F 00 00 01:
        // 127.0.0.1.
        std::memcpy(bytes.data() + i * 4, &*word, 4);
    }
    if (!ipv6) {
        // QHostAddress takes an IPv4 address as a number in host order, so the network-order bytes
        // are read as big-endian.
        quint32 networkOrder = 0;
        std::memcpy(&networkOrder, bytes.data(), 4);
        return QHostAddress(qFromBigEndian(networkOrder));
    }
    // The sixteen bytes are already in network order, which is what QHostAddress expects from a
    // byte pointer.
    return QHostAddress(bytes.data());
}

// The fields of a line, split at blanks.
QList<QByteArrayView> fields(QByteArrayView line) {
    QList<QByteArrayView> found;
    qsizetype start = -1;
    // Running one position past the end treats the end as a blank, so the last field is closed.
    // Runs of blanks produce no empty fields.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool blank = i == line.size() || line[i] == ' ' || line[i] == '\t' || line[i] == '\r';
        if (blank) {
            if (start >= 0) {
                found.append(line.sliced(start, i - start));
                start = -1;
            }
        } else if (start < 0) {
            start = i;
        }
    }
    return found;
}

std::optional<Entry> parseLine(QByteArrayView line, bool ipv6) {
    // "sl: local rem st tx:rx tr:when retrnsmt uid ..."
    const QList<QByteArrayView> parts = fields(line);
    // The header line fails here because its first field "sl" has no trailing colon. Eight fields
    // are needed to reach the uid column.
    if (parts.size() < 8 || !parts[0].endsWith(':')) {
        return std::nullopt;
    }
    const QByteArrayView local = parts[1];
    // The local field is address:port, both in hex; "0100007F:1F90" is port 8080. The hex address
    // itself holds no colon, so the first colon is the separator, for IPv6 too.
    const qsizetype colon = local.indexOf(':');
    if (colon < 0) {
        return std::nullopt;
    }
    const std::optional<QHostAddress> host = address(local.first(colon), ipv6);
    const std::optional<std::uint32_t> port = hexNumber(local.sliced(colon + 1), 4);
    const std::optional<std::uint32_t> state = hexNumber(parts[3], 2);
    const std::optional<std::uint32_t> uid = decimalNumber(parts[7]);
    if (!host || !port || !state || !uid) {
        return std::nullopt;
    }
    // The port fits in 16 bits because at most four hex digits were accepted.
    return Entry{*host, quint16(*port), int(*state), *uid};
}

bool takesLoopback(const QHostAddress& local) {
    static const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    static const QHostAddress mapped(QStringLiteral("::ffff:127.0.0.1"));
    static const QHostAddress anyV4(QStringLiteral("0.0.0.0"));
    static const QHostAddress anyV6(QStringLiteral("::"));
    for (const QHostAddress& candidate : {loopback, mapped, anyV4, anyV6}) {
        if (local.isEqual(candidate, QHostAddress::StrictConversion)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::vector<Entry> parse(QByteArrayView text, bool ipv6) {
    std::vector<Entry> entries;
    qsizetype start = 0;
    // Lines end at line feeds. A last line without a feed is still read, and empty lines simply
    // fail to parse.
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0) {
            end = text.size();
        }
        if (std::optional<Entry> entry = parseLine(text.sliced(start, end - start), ipv6)) {
            entries.push_back(std::move(*entry));
        }
        start = end + 1;
    }
    return entries;
}

std::vector<std::uint32_t> loopbackListenerOwners(const std::vector<Entry>& entries, quint16 port) {
    std::vector<std::uint32_t> owners;
    for (const Entry& entry : entries) {
        // Only listening sockets on the port whose bound address takes loopback IPv4 count. An
        // owner is added once per matching socket, so the same uid can appear more than once.
        if (entry.state == listenState && entry.localPort == port && takesLoopback(entry.local)) {
            owners.push_back(entry.uid);
        }
    }
    return owners;
}

ListenerOwners systemListenerOwners() {
    return [](quint16 port) -> std::optional<std::vector<std::uint32_t>> {
        const auto readTable = [](const char* path) -> std::optional<QByteArray> {
            QFile file(QString::fromLatin1(path));
            if (!file.open(QIODevice::ReadOnly)) {
                return std::nullopt;
            }
            // The kernel's tables are generated on read: read until the end rather than by size.
            return file.readAll();
        };
        const std::optional<QByteArray> v4 = readTable("/proc/net/tcp");
        const std::optional<QByteArray> v6 = readTable("/proc/net/tcp6");
        // Either table alone is enough; the owners are unknown only when neither can be opened.
        if (!v4 && !v6) {
            return std::nullopt;
        }
        std::vector<Entry> entries;
        if (v4) {
            entries = parse(*v4, false);
        }
        if (v6) {
            std::vector<Entry> more = parse(*v6, true);
            entries.insert(entries.end(), more.begin(), more.end());
        }
        return loopbackListenerOwners(entries, port);
    };
}

bool onlyListenersOf(const ListenerOwners& owners, quint16 port, std::uint32_t uid) {
    // An empty function counts the same as tables that cannot be read.
    const std::optional<std::vector<std::uint32_t>> found = owners ? owners(port) : std::nullopt;
    // No listener at all is not proof of ownership, so it answers no, as it does when the owners
    // are unknown.
    if (!found || found->empty()) {
        return false;
    }
    for (const std::uint32_t owner : *found) {
        // One listener of another user is enough to refuse, even next to one of the user's own.
        if (owner != uid) {
            return false;
        }
    }
    return true;
}

bool listenerIsOwn(quint16 port) {
    // Compares against this process's effective user id.
    return onlyListenersOf(systemListenerOwners(), port, std::uint32_t(::geteuid()));
}

} // namespace veltrune::ProcNetTcp
