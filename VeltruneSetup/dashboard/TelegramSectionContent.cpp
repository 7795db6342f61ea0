/*
 * Picks what the Telegram section shows from its own loaded state, and how a link attempt is shown
 * from its state string, plus the account line and the poll's timing rules. content() tests its
 * cases in a fixed order, so a linked account outranks any pairing still held, and a pairing
 * outranks the not-connected row.
 */
#include "VeltruneSetup/dashboard/TelegramSectionContent.h"

namespace veltrune {

bool TelegramSectionContent::connected(const std::optional<TelegramConnection>& connection) {
    return connection && connection->connection;
}

TelegramContent TelegramSectionContent::content(const std::optional<TelegramConnection>& connection,
                                                const std::optional<TelegramPairing>& pairing,
                                                bool failureShown) {
    if (connected(connection)) {
        return TelegramContent::connected;
    }
    if (pairing) {
        return TelegramContent::pairing;
    }
    if (connection && connection->configured) {
        return TelegramContent::notConnected;
    }
    // Reached only with no pairing and no linked account; the failure flag chooses between leaving
    // room for the error card alone and showing "Checking Telegram…".
    if (!connection) {
        return failureShown ? TelegramContent::nothing : TelegramContent::checking;
    }
    // A loaded connection that is neither linked nor configured: for example configured false with
    // no pairing gives unavailable.
    return TelegramContent::unavailable;
}

TelegramPairingContent TelegramSectionContent::pairingContent(const TelegramPairing& pairing) {
    if (pairing.state == QLatin1String("pending")) {
        return TelegramPairingContent::pending;
    }
    if (pairing.state == QLatin1String("claimed")) {
        // An approval needs the claiming identity, and the views dereference it for that case
        // only, so a claim without one waits.
        return pairing.identity ? TelegramPairingContent::approval : TelegramPairingContent::waiting;
    }
    if (pairing.state == QLatin1String("expired")) {
        return TelegramPairingContent::expired;
    }
    // Every unrecognised state, including "Pending" or "EXPIRED" in another case, ends as
    // cancelled.
    return TelegramPairingContent::cancelled;
}

QString TelegramSectionContent::accountLine(const TelegramIdentity& identity) {
    if (!identity.username) {
        return identity.name;
    }
    // For example name "Sam" and user name "sam_k" give "Sam · @sam_k".
    return identity.name + QStringLiteral(" \u00b7 @") + *identity.username;
}

double TelegramSectionContent::pollPause(bool pairingShown) {
    return pairingShown ? 2.0 : 30.0;
}

bool TelegramSectionContent::pollShowsFailure(bool connectionLoaded, bool pairingShown) {
    return !connectionLoaded || pairingShown;
}

} // namespace veltrune
