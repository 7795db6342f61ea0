// Reads arbitrary bytes as a desktop entry file (installed applications' ".desktop" files are
// outside input): any input gives an entry or nothing, never a crash, and an entry's values never
// hold a line break that was not written as an escape.
#include "VeltruneSetup/components/DesktopEntry.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto entry = veltrune::DesktopEntry::parse(bytes);
    if (entry && !bytes.contains("\\n") && (entry->name.contains(u'\n') || entry->icon.contains(u'\n'))) {
        std::abort();
    }
    return 0;
}
