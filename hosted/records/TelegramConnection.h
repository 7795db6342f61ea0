#pragma once

#include "hosted/records/TelegramIdentity.h"

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace veltrune {

// The state of the signed-in user's Telegram link (GET "/v1/account/telegram"). Private to
// the Telegram section: the store keeps none. Times stay text.
struct TelegramConnection {
    // One linked Telegram account.
    struct Connection {
        // The link's identifier; never shown, never put into a path.
        QString id;
        TelegramIdentity identity;
        // When the link was made; never interpreted.
        QString connectedAt;
        // When the link was last used; never interpreted.
        std::optional<QString> lastUsedAt;

        static Connection decode(const nlohmann::json& json);

        bool operator==(const Connection&) const = default;
    };

    // Whether the service offers Telegram at all.
    bool configured = false;
    // The Telegram user name of the service's bot.
    std::optional<QString> botUsername;
    // The linked account; absent while none is linked.
    std::optional<Connection> connection;

    static TelegramConnection decode(const nlohmann::json& json);

    bool operator==(const TelegramConnection&) const = default;
};

} // namespace veltrune
