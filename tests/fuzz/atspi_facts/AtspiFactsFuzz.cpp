// What another process sends the AT-SPI backend, from arbitrary bytes: a role name, object
// attributes and state names through the mapping table, and a desktop entry with its command
// line. Any input must map to a role of the driver's vocabulary, never crash or leak.
//
// Input: the role on the first line; then "key:value" attribute lines up to an empty line;
// then state names, one a line. The whole input is also read as a desktop entry.
#include "desktop-driver/atspi/AtspiMapping.h"
#include "platform/DesktopEntry.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using veltrune::driver::AtspiFacts;
using veltrune::driver::AtspiMapping;
using veltrune::DesktopEntry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    AtspiFacts facts;
    std::size_t start = 0;
    int part = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos) {
            end = input.size();
        }
        const std::string_view line = input.substr(start, end - start);
        if (part == 0) {
            facts.role = std::string(line);
            part = 1;
        } else if (part == 1 && line.empty()) {
            part = 2;
        } else if (part == 1) {
            const auto colon = line.find(':');
            facts.attributes[std::string(line.substr(0, colon))] =
                colon == std::string_view::npos ? std::string() : std::string(line.substr(colon + 1));
        } else {
            facts.states.emplace(line);
        }
        start = end + 1;
    }

    const AtspiMapping mapped = AtspiMapping::of(facts);
    if (mapped.role.size() < 3 || mapped.role.compare(0, 2, "AX") != 0) {
        std::abort();
    }
    if (!mapped.subrole.empty() && mapped.subrole.compare(0, 2, "AX") != 0) {
        std::abort();
    }
    (void)AtspiMapping::hidden(facts);
    (void)AtspiMapping::mayHaveName(facts);
    (void)AtspiMapping::checkedNumber(facts);
    (void)AtspiMapping::hasToken(facts.attribute("xml-roles"), facts.role);

    if (const auto entry = DesktopEntry::parse(input); entry) {
        if (const auto command = entry->command(); command && command->empty()) {
            std::abort();
        }
    }
    (void)DesktopEntry::splitExec(input);
    return 0;
}
