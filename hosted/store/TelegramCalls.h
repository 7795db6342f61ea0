#pragma once

#include "hosted/records/TelegramConnection.h"
#include "hosted/records/TelegramPairing.h"

#include <QByteArray>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace veltrune {

class SetupStore;

// The six hosted calls of the Telegram section. Each goes through a pass-through shaped like
// SetupStore::telegram (method, path, idempotency key → the answer's bytes), which
// authenticates, adds the body and applies the time-out; the calls build the paths, make the
// keys and decode the answers. Failures are thrown unchanged; an answer that does not decode
// is HostedError::invalidResponse.
//
// The calls are static and take what they need by value, so a call outlives whatever started
// it (the section's actions finish even when the section goes away).
struct TelegramCalls {
    using PassThrough = std::function<QCoro::Task<QByteArray>(QString method, QString path,
                                                              std::optional<QString> idempotencyKey)>;

    static inline const QString linkPath = QStringLiteral("/v1/account/telegram");
    static inline const QString pairingsPath = QStringLiteral("/v1/account/telegram/pairings");

    // The store's pass-through, holding the store weakly: once the store is gone a call ends
    // with HostedError::cancelled and sends nothing.
    static PassThrough through(SetupStore* store);

    // GET "/v1/account/telegram".
    static QCoro::Task<TelegramConnection> loadLinkState(PassThrough send);
    // GET "/v1/account/telegram/pairings/<id>".
    static QCoro::Task<TelegramPairing> loadPairing(PassThrough send, QString pairingId);
    // POST "/v1/account/telegram/pairings" with a new key.
    static QCoro::Task<TelegramPairing> createPairing(PassThrough send);
    // POST "/v1/account/telegram/pairings/<id>/approve" or ".../reject" with a new key; the
    // answer is not read.
    static QCoro::Task<void> decidePairing(PassThrough send, QString pairingId, bool approve);
    // DELETE "/v1/account/telegram" with a new key; the answer is not read.
    static QCoro::Task<void> disconnect(PassThrough send);

    // "/v1/account/telegram/pairings/" and the id as one percent-encoded segment. The id comes
    // from the service: one that cannot be a single segment (empty, ".", "..") throws
    // HostedError::invalidResponse, so nothing is sent.
    static QString pairingPath(const QString& pairingId);
    // A new random UUID in its 36-character form, lower case: the key of one changing call.
    static QString freshKey();
};

} // namespace veltrune
