#pragma once

#include "hosted/client/CancelToken.h"
#include "hosted/client/HTTPTransport.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/HostedProblem.h"
#include "hosted/client/HostedSession.h"
#include "hosted/client/KeyValueStore.h"
#include "hosted/client/SessionVault.h"
#include "hosted/client/StepUpRequirement.h"
#include "hosted/client/URLQueryItem.h"
#include "hosted/json/JSONDecoding.h"
#include "hosted/json/JSONValue.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace veltrune {

// The app's one client of the hosted service's HTTPS JSON API.
//
// It owns the signed-in session and keeps it in the session vault, puts the bearer token on
// authenticated requests, renews the token before it expires (one renewal at a time, shared
// by every caller that needs a token meanwhile), renews once more when the service answers
// 401 "authentication_required", ends the session when a renewal is refused, turns every
// failed answer into a HostedProblem, and repeats a request once with a step-up receipt when
// the service asks for a confirmation and a step-up handler is installed.
//
// Every change of the session is saved to the vault first; a save that fails changes
// nothing in memory. onSessionChange hears of every session adopted, renewed or forgotten.
//
// Build it and use it on the main thread only.
class HostedAPI : public QObject {
    Q_OBJECT

public:
    // The client's only clock.
    using Clock = std::function<QDateTime()>;
    // Asks the user to confirm the request (method, path, body) and yields a step-up receipt
    // id, or fails (HostedError::cancelled when the user declines). Called on the main
    // thread; the client keeps its own copy of the function alive until the task finishes.
    using StepUpHandler = std::function<QCoro::Task<QString>(StepUpRequirement requirement, QString method,
                                                             QString path, std::optional<JSONValue> body)>;
    // Told of the new current session (absent after forget()). Called on the main thread,
    // after the session has its new value.
    using SessionChangeHandler = std::function<void(const std::optional<HostedSession>& session)>;

    // The request header that carries a step-up receipt id.
    static inline const QByteArray stepUpHeader = QByteArrayLiteral("x-step-up-receipt");
    // The key-value text holding the operation key of a pending token renewal (a lower-case
    // UUID); it survives restarts so that a cut-off renewal is repeated with the same key.
    static inline const QString refreshOperationKey = QStringLiteral("veltrune.hosted.refreshOperation");
    // The key-value flag set by abandon(): the saved session was ended but the vault refused to
    // delete it, so restore() must not bring it back.
    static inline const QString abandonedSessionKey = QStringLiteral("veltrune.hosted.sessionAbandoned");
    // The renewal request: POST to this path with this time-out in seconds.
    static inline const QString refreshPath = QStringLiteral("/v1/account/refresh");
    static constexpr double refreshTimeout = 20;
    // A token is used only while it expires more than this many seconds from now.
    static constexpr std::int64_t renewalWindowSeconds = 60;

    // Stores the dependencies; no session, no callbacks, no I/O. An empty `now` reads the
    // real clock (UTC). `origin` is the scheme, host and optional port (and base path) of the
    // API; request paths are appended to it.
    HostedAPI(QUrl origin, std::unique_ptr<HTTPTransport> transport, std::shared_ptr<SessionVault> vault,
              std::shared_ptr<KeyValueStore> defaults, Clock now = {}, QObject* parent = nullptr);
    ~HostedAPI() override;

    const QUrl& origin() const { return m_origin; }
    // The current session; absent when nobody is signed in.
    const std::optional<HostedSession>& session() const { return m_session; }
    // Changes whenever a session is adopted, forgotten or abandoned; a renewal keeps it. An
    // answer that arrives under another generation than it was asked under belongs to a
    // session that is no longer the current one.
    std::uint64_t sessionGeneration() const { return m_generation; }

    // Absent until installed.
    StepUpHandler stepUpHandler;
    SessionChangeHandler onSessionChange;

    // --- Session ---

    // Loads the saved session and makes it current; returns it. A vault failure is passed on
    // and leaves the session unchanged. Does not call onSessionChange. After abandon() it
    // deletes the saved session instead (the flag is cleared once that works), and returns and
    // keeps no session either way.
    std::optional<HostedSession> restore();
    // Saves the session (a vault failure is passed on and nothing else changes), drops the
    // pending renewal's operation key, makes the session current and tells onSessionChange.
    // A renewal of the previous session still in flight is abandoned: it saves nothing and
    // its waiters fail with HostedError::cancelled.
    void adopt(const HostedSession& session);
    // Deletes the saved session (a vault failure is passed on and nothing else changes),
    // drops the operation key, cancels a renewal in flight (its waiters fail with
    // HostedError::cancelled), clears the session and tells onSessionChange. A renewal that
    // was under way never saves or adopts its session afterwards.
    void forget();
    // Ends the session after forget() failed because the vault refused to delete it: sets the
    // abandoned flag (so that restore() never brings the dead session back) and does everything
    // else forget() does, the vault aside. Never fails.
    void abandon();

    // --- Tokens ---

    // The current access token, renewed first when it expires within the renewal window or
    // its expiry does not parse. Concurrent callers share one renewal and its outcome.
    // HostedError::signedOut without a session or when the service refuses the renewal.
    QCoro::Task<QString> currentAccessToken();

    // --- Requests ---

    // The one entry for hosted calls; returns the body of a 2xx answer.
    //
    // `method` is upper case ("GET", "POST", ...). `path` is already-encoded path text below
    // the origin: it begins with "/", carries no query, and every identifier in it has been
    // made one segment with pathSegment(); it is put on the URL as given. `query` is
    // percent-encoded item by item in the given order (none adds no "?"). `body` is sent as
    // canonical JSON. `authenticated` adds the bearer token; `idempotencyKey` and
    // `stepUpReceipt` are sent as the "Idempotency-Key" and "x-step-up-receipt" headers;
    // `allowStepUp` lets a "step_up_required" answer run the step-up handler once; `timeout`
    // is the request's time-out in seconds. A fired `token` aborts the request in flight
    // (HostedError::cancelled).
    //
    // Fails with HostedError::problem for any other answer (the HTTP status always wins over
    // one in the body; a 3xx is such an answer, never followed), HostedError::signedOut when
    // the session is gone (forget() has run when the client ended it, or abandon() when the
    // vault refused), the classified transport failure, the vault's KeychainError when a
    // renewed session cannot be saved, or the step-up handler's own failure. A 401
    // "authentication_required" that arrives after the session was adopted or forgotten
    // since the request took its token fails with HostedError::cancelled: it renews, repeats
    // and forgets nothing. One call puts the request on the wire at most four times.
    QCoro::Task<QByteArray> send(QString method, QString path, std::vector<URLQueryItem> query,
                                 std::optional<JSONValue> body, bool authenticated,
                                 std::optional<QString> idempotencyKey, std::optional<QString> stepUpReceipt,
                                 bool allowStepUp, double timeout, CancelToken token = {});

    // Decodes an answer strictly into T (a record with `static T decode(const json&)`, or a
    // std::vector / std::map of such, or a plain value the decoding helpers know). Any failure
    // is HostedError::invalidResponse.
    template <typename T>
    static T decode(const QByteArray& data);

    // send("GET", path, query, no body, authenticated, no key, no receipt, step-up allowed,
    // timeout), then decode.
    template <typename T>
    QCoro::Task<T> get(QString path, std::vector<URLQueryItem> query, bool authenticated, double timeout,
                       CancelToken token = {});

    // send(method, path, no query, body, authenticated, the key, no receipt, step-up allowed,
    // timeout), then decode.
    template <typename T>
    QCoro::Task<T> mutate(QString method, QString path, std::optional<JSONValue> body, QString idempotencyKey,
                          double timeout, CancelToken token = {});

    // The problem of a failed answer: the decoded envelope with the HTTP status put in, or,
    // when the body is not a decodable envelope, a bare problem with "request_failed" (status
    // below 500) or "server_error" (500 and above). Never fails.
    static HostedProblem problem(const QByteArray& data, int status);

private:
    struct Answer {
        QByteArray data;
        int status = 0;
    };

    QCoro::Task<QString> accessToken(bool forceRefresh, CancelToken token);
    // Starts the shared renewal of `session`; its outcome goes to `promise`.
    static void runRenewal(QPointer<HostedAPI> self, std::shared_ptr<QPromise<QString>> promise,
                           HostedSession session, std::uint64_t generation, CancelToken token);
    static QCoro::Task<void> renewal(QPointer<HostedAPI> self, std::shared_ptr<QPromise<QString>> promise,
                                     HostedSession session, std::uint64_t generation, CancelToken token);
    // Leaves a renewal in flight behind: it is aborted and keeps nothing it gets.
    void dropRenewal();
    // forget() and abandon() after the vault: everything but the vault and the flag.
    void endSessionInMemory();
    // The service refused the session: forget() it, or abandon() it when the vault refuses.
    void endRefusedSession();
    // The vault holds no abandoned session any more.
    void clearAbandoned();
    QCoro::Task<QString> refresh(HostedSession session, std::uint64_t generation, CancelToken token);
    QCoro::Task<Answer> perform(QString method, QString path, std::vector<URLQueryItem> query,
                                std::optional<JSONValue> body, bool authenticated,
                                std::optional<QString> idempotencyKey, std::optional<QString> stepUpReceipt,
                                double timeout, bool retryUnauthorized, CancelToken token);

    QUrl m_origin;
    std::unique_ptr<HTTPTransport> m_transport;
    std::shared_ptr<SessionVault> m_vault;
    std::shared_ptr<KeyValueStore> m_defaults;
    Clock m_now;
    std::optional<HostedSession> m_session;

    // The renewal in flight, shared by every caller that needs a token meanwhile.
    std::optional<QFuture<QString>> m_refreshing;
    // Fired by forget() to abort the renewal in flight.
    CancelToken m_refreshCancel;
    // Bumped by adopt() and forget() (never by a renewal); a renewal started under an older
    // generation keeps nothing, and a 401 answered to a request sent under one is not acted on.
    std::uint64_t m_generation = 0;
};

template <typename T>
T HostedAPI::decode(const QByteArray& data) {
    try {
        return decoding::value<T>(decoding::parse(data));
    } catch (const DecodingError&) {
    } catch (const nlohmann::json::exception&) {
    }
    throw HostedError::invalidResponse();
}

template <typename T>
QCoro::Task<T> HostedAPI::get(QString path, std::vector<URLQueryItem> query, bool authenticated, double timeout,
                              CancelToken token) {
    const QByteArray data = co_await send(QStringLiteral("GET"), std::move(path), std::move(query), std::nullopt,
                                          authenticated, std::nullopt, std::nullopt, true, timeout, std::move(token));
    co_return decode<T>(data);
}

template <typename T>
QCoro::Task<T> HostedAPI::mutate(QString method, QString path, std::optional<JSONValue> body, QString idempotencyKey,
                                 double timeout, CancelToken token) {
    const QByteArray data = co_await send(std::move(method), std::move(path), {}, std::move(body), true,
                                          std::move(idempotencyKey), std::nullopt, true, timeout, std::move(token));
    co_return decode<T>(data);
}

} // namespace veltrune
