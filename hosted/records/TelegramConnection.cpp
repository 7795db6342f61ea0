/*
 * Decodes the Telegram link state from service JSON; a present connection holds a TelegramIdentity
 * decoded by its own type. Designated initializers follow the header's member order.
 */
#include "hosted/records/TelegramConnection.h"

#include "hosted/json/JSONDecoding.h"

namespace veltrune {

using decoding::required;

TelegramConnection::Connection TelegramConnection::Connection::decode(const nlohmann::json& json) {
    return {
        .id = required<QString>(json, "id"),
        .identity = required<TelegramIdentity>(json, "identity"),
        .connectedAt = required<QString>(json, "connectedAt"),
        .lastUsedAt = decoding::optional<QString>(json, "lastUsedAt"),
    };
}

TelegramConnection TelegramConnection::decode(const nlohmann::json& json) {
    // configured is the only required member here; botUsername and connection may each be absent.
    return {
        .configured = required<bool>(json, "configured"),
        .botUsername = decoding::optional<QString>(json, "botUsername"),
        .connection = decoding::optional<Connection>(json, "connection"),
    };
}

} // namespace veltrune
