/*
 * Decodes one Telegram pairing attempt; identity and url may be absent, and state and expiresAt
 * are kept as the service sent them.
 */
#include "hosted/records/TelegramPairing.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

using decoding::required;

TelegramPairing TelegramPairing::decode(const nlohmann::json& json) {
    return {
        .id = required<QString>(json, "id"),
        .state = required<QString>(json, "state"),
        .expiresAt = required<QString>(json, "expiresAt"),
        .verification = required<QString>(json, "verification"),
        .identity = decoding::optional<TelegramIdentity>(json, "identity"),
        .url = decoding::optional<QString>(json, "url"),
    };
}

} // namespace veltrune
