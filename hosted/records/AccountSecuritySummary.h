#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace veltrune {

// The account's sign-in protections, as the account page shows them.
struct AccountSecuritySummary {
    struct Passkey {
        QString id;
        QString label;

        static Passkey decode(const nlohmann::json& json);
        bool operator==(const Passkey&) const = default;
    };

    // An authenticator app; an empty object is a present app without a confirmation time.
    struct Totp {
        std::optional<QString> confirmedAt;

        static Totp decode(const nlohmann::json& json);
        bool operator==(const Totp&) const = default;
    };

    struct RecoveryCodes {
        std::int64_t total = 0;
        std::int64_t remaining = 0;

        static RecoveryCodes decode(const nlohmann::json& json);
        bool operator==(const RecoveryCodes&) const = default;
    };

    QString revision;
    bool secondFactorEnabled = false;
    std::vector<Passkey> passkeys;
    std::optional<Totp> totp;
    RecoveryCodes recoveryCodes;
    // "rehash_required" when the password was set before a security upgrade.
    QString passwordHashUpgrade;
    std::int64_t activeSessionCount = 0;

    static AccountSecuritySummary decode(const nlohmann::json& json);

    bool operator==(const AccountSecuritySummary&) const = default;
};

} // namespace veltrune
