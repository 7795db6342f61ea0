#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <optional>

namespace veltrune {

// A Telegram account as the service reports it.
struct TelegramIdentity {
    // The Telegram account's identifier.
    QString id;
    // The account's display name.
    QString name;
    // The account's Telegram user name, without a leading "@".
    std::optional<QString> username;

    static TelegramIdentity decode(const nlohmann::json& json);

    bool operator==(const TelegramIdentity&) const = default;
};

} // namespace veltrune
