// Reads arbitrary bytes as a record of bound keycodes that an earlier driver left in the driver
// directory, the way a starting driver does. Any content gives a record or none, never a crash,
// a leak or a hang; a record taken names only keysyms typing binds and own mappings of spare
// keycodes (no symbol), one entry a keycode, and is written back to the same record.
#include "desktop-driver/keys/BoundKeysRecord.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

using namespace veltrune::driver;
using veltrune::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::optional<boundKeysRecord::Record> record = boundKeysRecord::parse(text);
    if (!record) {
        return 0;
    }
    std::set<std::uint8_t> keycodes;
    for (const boundKeysRecord::Entry& entry : record->entries) {
        check(entry.keycode >= 8);
        check(keycodes.insert(entry.keycode).second);
        check(boundKeysRecord::boundByTyping(entry.keysym));
        check((entry.groups & 0x0F) <= 4);
        check(entry.symbols.size() == static_cast<std::size_t>(entry.groups & 0x0F) * entry.width);
        for (const std::uint32_t symbol : entry.symbols) {
            check(symbol == 0);
        }
    }
    const std::string written = boundKeysRecord::serialize(*record);
    const std::optional<boundKeysRecord::Record> again = boundKeysRecord::parse(written);
    // A display name that is not UTF-8 is written with replacement characters.
    check(again && again->entries == record->entries);
    return 0;
}
