/*
 * Builds the Telegram section's hosted requests as static coroutines that each take a
 * pass-through, compute the path and decode the answer bytes into records. GET calls send no
 * idempotency key, while POST and DELETE each make a new one. The store's pass-through holds a
 * guarded pointer that is checked before anything is sent.
 */
#include "hosted/store/TelegramCalls.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/PathSegment.h"
#include "hosted/json/JSONDecoding.h"
#include "hosted/store/SetupStore.h"

#include <QPointer>
#include <QUuid>

namespace veltrune {

namespace {

QCoro::Task<QByteArray> viaStore(QPointer<SetupStore> store, QString method, QString path,
                                 std::optional<QString> idempotencyKey) {
    // The check runs inside the coroutine rather than in through(), so a pass-through made while
    // the store lived still refuses once the store is gone.
    if (!store) {
        throw HostedError::cancelled();
    }
    co_return co_await store->telegram(std::move(method), std::move(path), std::move(idempotencyKey));
}

const QString get = QStringLiteral("GET");
const QString post = QStringLiteral("POST");

} // namespace

TelegramCalls::PassThrough TelegramCalls::through(SetupStore* store) {
    return [store = QPointer<SetupStore>(store)](QString method, QString path, std::optional<QString> key) {
        return viaStore(store, std::move(method), std::move(path), std::move(key));
    };
}

QString TelegramCalls::pairingPath(const QString& pairingId) {
    try {
        return pairingsPath + QLatin1Char('/') + pathSegment(pairingId);
    } catch (const DecodingError&) {
        throw HostedError::invalidResponse();
    }
}

QString TelegramCalls::freshKey() {
    // WithoutBraces drops the surrounding braces and toLower makes the hex digits lower case,
    // which leaves 36 characters.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

QCoro::Task<TelegramConnection> TelegramCalls::loadLinkState(PassThrough send) {
    const QByteArray answer = co_await send(get, linkPath, std::nullopt);
    co_return HostedAPI::decode<TelegramConnection>(answer);
}

QCoro::Task<TelegramPairing> TelegramCalls::loadPairing(PassThrough send, QString pairingId) {
    // The path is built before the await, so a bad id throws before send is ever called.
    const QString path = pairingPath(pairingId);
    const QByteArray answer = co_await send(get, path, std::nullopt);
    co_return HostedAPI::decode<TelegramPairing>(answer);
}

QCoro::Task<TelegramPairing> TelegramCalls::createPairing(PassThrough send) {
    const QByteArray answer = co_await send(post, pairingsPath, freshKey());
    co_return HostedAPI::decode<TelegramPairing>(answer);
}

QCoro::Task<void> TelegramCalls::decidePairing(PassThrough send, QString pairingId, bool approve) {
    const QString path =
        pairingPath(pairingId) + (approve ? QStringLiteral("/approve") : QStringLiteral("/reject"));
    co_await send(post, path, freshKey());
}

QCoro::Task<void> TelegramCalls::disconnect(PassThrough send) {
    co_await send(QStringLiteral("DELETE"), linkPath, freshKey());
}

} // namespace veltrune
