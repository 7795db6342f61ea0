// The narrow pass-through through which the Telegram section talks to the hosted service. It
// is not an action: the section keeps its own busy flag and shows its own errors.
#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/store/TelegramRequest.h"

namespace veltrune {

QCoro::Task<QByteArray> SetupStore::telegram(QString method, QString path, std::optional<QString> idempotencyKey) {
    // The request carries the user's token: nothing outside the link's own resources.
    if (!TelegramRequest::allowsMethod(method) || !TelegramRequest::allowsPath(path)) {
        throw HostedError::invalidResponse();
    }
    std::optional<JSONValue> body;
    if (method == QLatin1String("POST")) {
        body = JSONValue(JSONValue::Object{});
    }
    const QPointer<SetupStore> self(this);
    const auto api = m_env.api;
    try {
        const QByteArray answer = co_await api->send(std::move(method), std::move(path), {}, std::move(body), true,
                                                     std::move(idempotencyKey), std::nullopt, true, 20);
        co_return answer;
    } catch (const HostedError& error) {
        if (error.is<HostedError::SignedOut>() && self) {
            sessionEnded(true);
        }
        throw;
    }
}

} // namespace veltrune
