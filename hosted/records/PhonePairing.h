#pragma once

#include <QString>

#include <nlohmann/json_fwd.hpp>

namespace veltrune {

// A one-time claim that a phone presents to pair with the account.
struct PhonePairing {
    QString claim;
    QString expiresAt;

    static PhonePairing decode(const nlohmann::json& json);

    bool operator==(const PhonePairing&) const = default;
};

// Whether a phone has presented the current claim and finished pairing.
struct PhonePairingStatus {
    bool claimed = false;
    bool activated = false;

    static PhonePairingStatus decode(const nlohmann::json& json);

    bool operator==(const PhonePairingStatus&) const = default;
};

} // namespace veltrune
