#pragma once

#include "hosted/records/TelegramConnection.h"
#include "hosted/records/TelegramPairing.h"

#include <QString>

#include <optional>

namespace veltrune {

// What the Telegram section shows below its header, decided from its own state.
enum class TelegramContent {
    // A Telegram account is linked: the connected row.
    connected,
    // A link attempt is on screen: the pairing's content.
    pairing,
    // Telegram is offered and nothing is linked: the not-connected row.
    notConnected,
    // Nothing is loaded and an error is shown: the error card alone.
    nothing,
    // Nothing is loaded yet: "Checking Telegram…".
    checking,
    // The service does not offer Telegram: "Telegram isn't available on Veltrune right now."
    unavailable,
};

// What a link attempt shows, by its state.
enum class TelegramPairingContent {
    // "pending": the QR code, the instructions, "Cancel" and the countdown.
    pending,
    // "claimed" without an account yet: "Waiting for Telegram…".
    waiting,
    // "claimed" by an account: the approval stack.
    approval,
    // "expired": "This link expired." with "Create a new link".
    expired,
    // Any other state: "Connection cancelled." with "Create a new link".
    cancelled,
};

struct TelegramSectionContent {
    // A linked account is known.
    static bool connected(const std::optional<TelegramConnection>& connection);

    // The first case that applies: connected; a pairing shown; offered and not linked; nothing
    // loaded with an error; nothing loaded; not offered.
    static TelegramContent content(const std::optional<TelegramConnection>& connection,
                                   const std::optional<TelegramPairing>& pairing, bool failureShown);

    // By the exact, case-sensitive state.
    static TelegramPairingContent pairingContent(const TelegramPairing& pairing);

    // The name, then " · @" and the user name when there is one.
    static QString accountLine(const TelegramIdentity& identity);

    // The poll's pause after a pass, in seconds: 2 while a pairing is shown, else 30.
    static double pollPause(bool pairingShown);

    // Whether a failed poll refresh shows its error: only while no link state is loaded or a
    // pairing is shown.
    static bool pollShowsFailure(bool connectionLoaded, bool pairingShown);
};

} // namespace veltrune
