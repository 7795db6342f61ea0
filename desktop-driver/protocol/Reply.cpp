#include "desktop-driver/protocol/Reply.h"

#include "desktop-driver/protocol/WireFormat.h"

#include <algorithm>

namespace veltrune::driver::reply {

nlohmann::json success(const std::string& id, nlohmann::json result) {
    return {{"id", id}, {"ok", true}, {"result", std::move(result)}};
}

nlohmann::json failure(const std::string& id, const DriverError& error) {
    return {{"id", id},
            {"ok", false},
            {"error", {{"code", error.code()}, {"message", error.message()}, {"sent", error.sent()}}}};
}

void writeFailureLine(const std::string& id, const DriverError& error,
                      const std::function<bool(std::string_view)>& write, std::size_t pieceBytes) {
    // Sorted keys: "error", "id", "ok", as encodeLine() writes them.
    nlohmann::json errorObject{{"code", error.code()}, {"message", error.message()}, {"sent", error.sent()}};
    if (!write("{\"error\":" + wire::serialize(errorObject) + ",\"id\":\"")) {
        return;
    }
    // The id in pieces that end between two UTF-8 sequences, each encoded on its own: a
    // string's encoding is the concatenation of its characters' encodings.
    std::size_t start = 0;
    while (start < id.size()) {
        std::size_t end = std::min(id.size(), start + std::max<std::size_t>(pieceBytes, 4));
        while (end < id.size() && end > start && (static_cast<unsigned char>(id[end]) & 0xC0) == 0x80) {
            --end;
        }
        std::string encoded;
        try {
            encoded = wire::serialize(nlohmann::json(id.substr(start, end - start)));
        } catch (const nlohmann::json::exception&) {
            return;  // not UTF-8: the line cannot be written
        }
        if (!write(std::string_view(encoded).substr(1, encoded.size() - 2))) {
            return;
        }
        start = end;
    }
    write("\",\"ok\":false}\n");
}

} // namespace veltrune::driver::reply
