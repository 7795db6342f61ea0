#pragma once

#include "hosted/records/TelegramIdentity.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace veltrune {

// One attempt to link a Telegram account (the answer of creating and of loading a pairing).
// Private to the Telegram section. `state` is kept as sent: "pending", "claimed", "expired",
// and whatever else the service says, which the section shows as a cancelled link.
struct TelegramPairing {
    // The pairing's identifier: the segment of its own calls' paths.
    QString id;
    QString state;
    // When the link expires, as ISO-8601 text; the section parses it for its countdown only.
    QString expiresAt;
    // The code the user compares with the one Telegram shows before approving.
    QString verification;
    // The account that claimed the link; absent until one has.
    std::optional<TelegramIdentity> identity;
    // The address that opens the bot with this pairing.
    std::optional<QString> url;

    static TelegramPairing decode(const nlohmann::json& json);

    bool operator==(const TelegramPairing&) const = default;
};

} // namespace veltrune
