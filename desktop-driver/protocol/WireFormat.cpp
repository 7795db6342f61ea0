#include "desktop-driver/protocol/WireFormat.h"

namespace veltrune::driver::wire {

std::string serialize(const nlohmann::json& value) {
    const std::string compact = value.dump();
    // Outside strings compact JSON has no "/", and no byte of a multi-byte UTF-8 sequence
    // is 0x2F, so every slash in the text belongs to a string and can be escaped in place.
    std::string out;
    out.reserve(compact.size() + 8);
    for (const char character : compact) {
        if (character == '/') {
            out += '\\';
        }
        out += character;
    }
    return out;
}

std::string encodeLine(const nlohmann::json& value) {
    try {
        return serialize(value) + '\n';
    } catch (const nlohmann::json::exception&) {
        return "{}\n";
    }
}

bool constantTimeEquals(std::string_view left, std::string_view right) {
    if (left.size() != right.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t index = 0; index < left.size(); ++index) {
        difference |= static_cast<unsigned char>(left[index] ^ right[index]);
    }
    // Keep the loop from being cut short by the optimiser's view of `difference`.
    volatile unsigned char result = difference;
    return result == 0;
}

} // namespace veltrune::driver::wire
