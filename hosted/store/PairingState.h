#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace veltrune {

// The phone-pairing panel. A fresh value is the hidden panel.
struct PairingState {
    bool visible = false;
    // The pairing link the QR code encodes.
    std::optional<QString> link;
    // When the current code expires.
    std::optional<QDateTime> expiresAt;
    // A phone has used the current code.
    bool scanned = false;
    // The name of the phone that was paired.
    std::optional<QString> connectedDevice;

    bool operator==(const PairingState&) const = default;
};

} // namespace veltrune
