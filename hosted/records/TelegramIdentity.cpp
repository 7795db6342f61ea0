/*
 * Decodes a Telegram identity; id and name are required, username may be absent.
 */
#include "hosted/records/TelegramIdentity.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

using decoding::required;

TelegramIdentity TelegramIdentity::decode(const nlohmann::json& json) {
    return {
        .id = required<QString>(json, "id"),
        .name = required<QString>(json, "name"),
        .username = decoding::optional<QString>(json, "username"),
    };
}

} // namespace veltrune
