// Reads arbitrary bytes as the kernel's TCP socket table: never a crash, every entry read back
// from a line of its own, and the loopback listeners' owners only ever taken from LISTEN entries
// of the port asked for.
#include "hosted/local/ProcNetTcp.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte picks the table (IPv4 or IPv6) and the port looked for.
    if (size < 3)
        return 0;
    const bool ipv6 = data[0] & 1;
    const quint16 port = quint16((data[1] << 8) | data[2]);
    const QByteArrayView text(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));
    const std::vector<veltrune::ProcNetTcp::Entry> entries = veltrune::ProcNetTcp::parse(text, ipv6);
    if (entries.size() > std::size_t(text.count('\n')) + 1)
        std::abort();
    std::size_t listening = 0;
    for (const auto& entry : entries) {
        if (entry.local.isNull())
            std::abort();
        if (entry.local.protocol() !=
            (ipv6 ? QAbstractSocket::IPv6Protocol : QAbstractSocket::IPv4Protocol)) {
            std::abort();
        }
        if (entry.state < 0 || entry.state > 0xFF)
            std::abort();
        if (entry.state == veltrune::ProcNetTcp::listenState && entry.localPort == port)
            ++listening;
    }
    if (veltrune::ProcNetTcp::loopbackListenerOwners(entries, port).size() > listening)
        std::abort();
    return 0;
}
