// Reads arbitrary bytes as the two small text files the platform layers read: an autostart
// entry (the user may edit it) and the machine-info file. Neither may crash or leak.
#include "platform/ComputerName.h"
#include "platform/LoginItem.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)veltrune::LoginItem::entryEnabled(bytes);
    (void)veltrune::ComputerName::prettyHostName(bytes);
    return 0;
}
