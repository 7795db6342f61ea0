// Reads arbitrary bytes as a desktop entry file (installed applications' ".desktop" files are
// outside input): any input gives an entry or nothing, never a crash; an entry's values never
// hold a line break that was not written as an escape, and its command line, when it has one,
// is never empty.
#include "platform/DesktopEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto entry = veltrune::DesktopEntry::parse(text);
    if (entry && text.find("\\n") == std::string_view::npos &&
        (entry->name.find('\n') != std::string::npos || entry->icon.find('\n') != std::string::npos ||
         entry->exec.find('\n') != std::string::npos)) {
        std::abort();
    }
    if (entry) {
        if (const auto command = entry->command(); command && command->empty()) {
            std::abort();
        }
    }
    (void)veltrune::DesktopEntry::splitExec(text);
    return 0;
}
