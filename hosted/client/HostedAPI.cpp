/*
 * Client for the hosted service: it builds each request against a fixed origin, adds a bearer
 * token from the current session and sends it through the HTTPTransport. The session lives in
 * memory in m_session and durably in the vault; the defaults store holds an abandoned flag and the
 * operation key of an unfinished refresh. m_generation is bumped on every session change, and
 * perform and refresh compare it after waits so work started under an older session keeps nothing.
 * Concurrent callers share one renewal through the QFuture in m_refreshing; send adds one step-up
 * retry above perform, which adds one retry after a forced refresh.
 */
#include "hosted/client/HostedAPI.h"

#include "hosted/format/VTTime.h"

#include <QPointer>
#include <QPromise>
#include <QUuid>

#include <QCoroFuture>

namespace veltrune {

namespace {

// Problem codes compared against a decoded HostedProblem code.
const QString authenticationRequired = QStringLiteral("authentication_required");
const QString stepUpRequired = QStringLiteral("step_up_required");

// ASCII only; any other character fails the check.
bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether the text is an encoded absolute path: "/" first, then only the characters a path
// may hold as they are (unreserved, sub-delimiters, ":", "@", "/") and complete "%XX" escapes.
bool isEncodedPath(const QString& path) {
    if (!path.startsWith(u'/')) {
        return false;
    }
    static const QString allowed = QStringLiteral("-._~!$&'()*+,;=:@/");
    for (qsizetype index = 0; index < path.size(); ++index) {
        const QChar c = path[index];
        if (c == u'%') {
            // A "%" needs two hex digits after it: "/a%4" fails since 2 + 2 >= 4, while "/a%41"
            // passes.
            if (index + 2 >= path.size() || !isHex(path[index + 1]) || !isHex(path[index + 2])) {
                return false;
            }
            index += 2;
            continue;
        }
        // Letters are ASCII only, so non-ASCII text must arrive already percent-encoded.
        const bool alphanumeric = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
        if (!alphanumeric && !allowed.contains(c)) {
            return false;
        }
    }
    return true;
}

// Each name and value encoded on its own, everything but the unreserved characters escaped,
// so no "&", "=", "+" or "#" inside an item can change how the query reads.
QString encodedQuery(const std::vector<URLQueryItem>& query) {
    // For example name "a b" with value "x&y" gives "a%20b=x%26y"; an item with no value
    // contributes only its escaped name. The output is pure ASCII, so reading it as Latin-1 is
    // exact.
    QByteArray text;
    for (const URLQueryItem& item : query) {
        if (!text.isEmpty()) {
            text += '&';
        }
        text += QUrl::toPercentEncoding(item.name);
        if (item.value) {
            text += '=';
            text += QUrl::toPercentEncoding(*item.value);
        }
    }
    return QString::fromLatin1(text);
}

// The request URL, or absent when none can be formed.
std::optional<QUrl> requestURL(const QUrl& origin, const QString& path, const std::vector<URLQueryItem>& query) {
    // Origins carrying a query or fragment are rejected because the path and query are appended to
    // them.
    if (!origin.isValid() || origin.scheme().isEmpty() || origin.host().isEmpty() || origin.hasQuery() ||
        origin.hasFragment() || !isEncodedPath(path)) {
        return std::nullopt;
    }
    QString base = origin.path(QUrl::FullyEncoded);
    // Trailing slashes are removed so origin path "/api/" plus "/v1" gives "/api/v1", not
    // "/api//v1".
    while (base.endsWith(u'/')) {
        base.chop(1);
    }
    QUrl url = origin;
    // Tolerant mode is enough here because isEncodedPath has already accepted the path.
    url.setPath(base + path, QUrl::TolerantMode);
    if (!query.empty()) {
        // Strict mode can parse it since encodedQuery yields only unreserved characters, "&", "="
        // and complete escapes.
        url.setQuery(encodedQuery(query), QUrl::StrictMode);
    }
    if (!url.isValid()) {
        return std::nullopt;
    }
    return url;
}

// A header value must stay one line of visible text: a CR or LF from a token or a receipt
// would start a header of its own.
bool isSafeHeaderValue(const QString& value) {
    // Rejects every C0 control, tab included, and DEL; other non-ASCII characters pass and are
    // sent as UTF-8.
    for (const QChar c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    return true;
}

void setHeader(URLRequest& request, const QByteArray& name, const QString& value) {
    if (!isSafeHeaderValue(value)) {
        // An unsafe value stops the request before anything is sent.
        throw HostedError::invalidResponse();
    }
    request.headers.setValue(value.toUtf8(), name);
}

// Whether a stored failure is a HostedError with this status; any other exception gives false.
bool isStatus(const std::exception_ptr& error, std::int64_t status) {
    try {
        std::rethrow_exception(error);
    } catch (const HostedError& hosted) {
        return hosted.status() == status;
    } catch (...) {
        return false;
    }
}

} // namespace

// A null clock falls back to the current UTC time.
HostedAPI::HostedAPI(QUrl origin, std::unique_ptr<HTTPTransport> transport, std::shared_ptr<SessionVault> vault,
                     std::shared_ptr<KeyValueStore> defaults, Clock now, QObject* parent)
    : QObject(parent), m_origin(std::move(origin)), m_transport(std::move(transport)), m_vault(std::move(vault)),
      m_defaults(std::move(defaults)),
      m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); })) {}

HostedAPI::~HostedAPI() {
    // A renewal in flight stops and keeps nothing; its waiters hear HostedError::cancelled.
    dropRenewal();
}

std::optional<HostedSession> HostedAPI::restore() {
    // An abandoned session is erased from the vault before anything is loaded, so it is never
    // restored.
    if (m_defaults->flag(abandonedSessionKey)) {
        m_session.reset();
        try {
            m_vault->save(std::nullopt);
            clearAbandoned();
        } catch (...) {
            // Still refused: the session stays abandoned and is tried again next time.
        }
        return std::nullopt;
    }
    m_session = m_vault->load();
    return m_session;
}

void HostedAPI::adopt(const HostedSession& session) {
    // Saving first means a vault failure throws before the stored operation key, the flag or the
    // in-memory session change.
    m_vault->save(session);
    m_defaults->setText(std::nullopt, refreshOperationKey);
    clearAbandoned();
    // A renewal of the previous session must not overwrite this one.
    dropRenewal();
    m_session = session;
    if (onSessionChange) {
        // Called through a copy, so the handler may replace onSessionChange while it runs.
        const SessionChangeHandler handler = onSessionChange;
        handler(m_session);
    }
}

void HostedAPI::forget() {
    // Vault first: if it throws, nothing else changes, which lets endRefusedSession fall back to
    // abandon().
    m_vault->save(std::nullopt);
    clearAbandoned();
    endSessionInMemory();
}

void HostedAPI::abandon() {
    // Only the flag is written; the vault still holds the session until restore() erases it.
    m_defaults->setFlag(true, abandonedSessionKey);
    endSessionInMemory();
}

void HostedAPI::endRefusedSession() {
    try {
        forget();
    } catch (...) {
        // The vault kept the dead session: make sure it never comes back.
        abandon();
    }
}

void HostedAPI::endSessionInMemory() {
    // The order is stored key, memory, renewal, then listeners, so a listener told "nullopt"
    // already sees no session and no renewal.
    m_defaults->setText(std::nullopt, refreshOperationKey);
    m_session.reset();
    dropRenewal();
    if (onSessionChange) {
        const SessionChangeHandler handler = onSessionChange;
        handler(std::nullopt);
    }
}

void HostedAPI::clearAbandoned() {
    if (m_defaults->flag(abandonedSessionKey)) {
        m_defaults->setFlag(false, abandonedSessionKey);
    }
}

void HostedAPI::dropRenewal() {
    // Bumping the generation makes every renewal and request begun earlier keep nothing; the old
    // token is cancelled only after a fresh one is installed, so its receivers see the new
    // m_refreshCancel.
    ++m_generation;
    m_refreshing.reset();
    const CancelToken running = m_refreshCancel;
    m_refreshCancel = CancelToken();
    running.cancel();
}

// A fresh token that never fires; this wait ends early only through the generation checks.
QCoro::Task<QString> HostedAPI::currentAccessToken() { return accessToken(false, CancelToken()); }

QCoro::Task<QString> HostedAPI::accessToken(bool forceRefresh, CancelToken token) {
    if (!m_session) {
        throw HostedError::signedOut();
    }
    if (!forceRefresh) {
        // The cached token is used only when its expiry parses and lies more than
        // renewalWindowSeconds ahead; an unparsable expiry always renews.
        const std::optional<QDateTime> expiry = VTTime::parse(m_session->accessExpiresAt);
        if (expiry && *expiry > m_now().addSecs(renewalWindowSeconds)) {
            // A copy: QCoro moves from a non-const lvalue given to co_return.
            const QString current = m_session->accessToken;
            co_return current;
        }
    }
    QFuture<QString> shared;
    // A renewal already running is joined, not repeated.
    if (m_refreshing) {
        shared = *m_refreshing;
    } else {
        auto promise = std::make_shared<QPromise<QString>>();
        promise->start();
        shared = promise->future();
        m_refreshing = shared;
        // It may finish at once (and clear m_refreshing) when the transport answers at once.
        runRenewal(QPointer<HostedAPI>(this), promise, *m_session, m_generation, m_refreshCancel);
    }
    QString renewed = co_await shared;
    // The caller's token only ends this caller's wait; the shared renewal runs under
    // m_refreshCancel and still serves the other waiters.
    if (token.isCancelled()) {
        throw HostedError::cancelled();
    }
    co_return renewed;
}

void HostedAPI::runRenewal(QPointer<HostedAPI> self, std::shared_ptr<QPromise<QString>> promise,
                           HostedSession session, std::uint64_t generation, CancelToken token) {
    // The task finishes on its own; the promise carries its outcome to every waiter.
    auto task = renewal(std::move(self), std::move(promise), std::move(session), generation, std::move(token));
    // The task handle is dropped; the coroutine itself keeps running to completion.
    Q_UNUSED(task);
}

QCoro::Task<void> HostedAPI::renewal(QPointer<HostedAPI> self, std::shared_ptr<QPromise<QString>> promise,
                                     HostedSession session, std::uint64_t generation, CancelToken token) {
    // Every failure is caught so each waiter is woken with either a token or the exception.
    std::exception_ptr failure;
    QString renewed;
    try {
        if (!self) {
            throw HostedError::signedOut();
        }
        renewed = co_await self->refresh(std::move(session), generation, std::move(token));
    } catch (...) {
        failure = std::current_exception();
    }
    // The renewal is over: a caller that needs a token from now on starts a new one.
    if (self && self->m_generation == generation) {
        self->m_refreshing.reset();
    }
    if (failure) {
        promise->setException(failure);
    } else {
        promise->addResult(renewed);
    }
    promise->finish();
}

QCoro::Task<QString> HostedAPI::refresh(HostedSession session, std::uint64_t generation, CancelToken token) {
    const QPointer<HostedAPI> self(this);
    // After every wait: a client that is gone, or a session forgotten or replaced meanwhile,
    // keeps nothing of this renewal.
    const auto stillCurrent = [&self, generation] {
        if (!self || self->m_generation != generation) {
            throw HostedError::cancelled();
        }
    };

    // The stored key is reused until a renewal succeeds or the session changes, so a repeated
    // refresh of one session carries the same key; it is stored before the request is sent.
    QString operationKey = m_defaults->text(refreshOperationKey).value_or(QString());
    if (operationKey.isEmpty()) {
        operationKey = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    }
    m_defaults->setText(operationKey, refreshOperationKey);

    const JSONValue body = JSONValue::object({
        {QStringLiteral("refreshToken"), session.refreshToken},
        {QStringLiteral("operationKey"), operationKey},
    });
    QByteArray answer;
    std::exception_ptr failure;
    try {
        // Sent without a bearer token and with no step-up, under refreshTimeout and the renewal's
        // own cancel token.
        answer = co_await send(QStringLiteral("POST"), refreshPath, {}, body, false, std::nullopt, std::nullopt,
                               false, refreshTimeout, token);
    } catch (...) {
        failure = std::current_exception();
    }
    // Checked before handling a failure, so a stale renewal's 401 never ends a newer session.
    stillCurrent();
    if (failure) {
        // A 401 here means the refresh token was refused: the session is ended and callers see
        // signedOut.
        if (isStatus(failure, 401)) {
            endRefusedSession();
            throw HostedError::signedOut();
        }
        std::rethrow_exception(failure);
    }

    // If decoding or saving throws, the key stays stored for the next attempt and the old session
    // remains.
    HostedSession renewed = decode<HostedSession>(answer);
    m_vault->save(renewed);
    m_session = renewed;
    m_defaults->setText(std::nullopt, refreshOperationKey);
    if (onSessionChange) {
        const SessionChangeHandler handler = onSessionChange;
        handler(m_session);
    }
    co_return renewed.accessToken;
}

QCoro::Task<QByteArray> HostedAPI::send(QString method, QString path, std::vector<URLQueryItem> query,
                                        std::optional<JSONValue> body, bool authenticated,
                                        std::optional<QString> idempotencyKey, std::optional<QString> stepUpReceipt,
                                        bool allowStepUp, double timeout, CancelToken token) {
    const QPointer<HostedAPI> self(this);
    const Answer answer = co_await perform(method, path, query, body, authenticated, idempotencyKey, stepUpReceipt,
                                           timeout, true, token);
    // Any 2xx answer yields its body; every other status becomes a HostedProblem.
    if (answer.status >= 200 && answer.status <= 299) {
        co_return answer.data;
    }
    HostedProblem failed = problem(answer.data, answer.status);
    if (failed.code == stepUpRequired && allowStepUp && failed.stepUp && self && self->stepUpHandler) {
        // Our own copy: the handler may be replaced while the user confirms.
        const StepUpHandler handler = self->stepUpHandler;
        // The handler sees the challenge and the original method, path and body; the retry passes
        // false, so step-up happens at most once per call.
        const QString receipt = co_await handler(*failed.stepUp, method, path, body);
        if (!self) {
            throw HostedError::cancelled();
        }
        co_return co_await send(std::move(method), std::move(path), std::move(query), std::move(body),
                                authenticated, std::move(idempotencyKey), receipt, false, timeout, std::move(token));
    }
    throw HostedError::problem(std::move(failed));
}

QCoro::Task<HostedAPI::Answer> HostedAPI::perform(QString method, QString path, std::vector<URLQueryItem> query,
                                                  std::optional<JSONValue> body, bool authenticated,
                                                  std::optional<QString> idempotencyKey,
                                                  std::optional<QString> stepUpReceipt, double timeout,
                                                  bool retryUnauthorized, CancelToken token) {
    const QPointer<HostedAPI> self(this);
    // A path or origin that cannot form a URL fails before any token or network work.
    const std::optional<QUrl> url = requestURL(m_origin, path, query);
    if (!url) {
        throw HostedError::invalidResponse();
    }

    URLRequest request;
    request.method = method;
    request.url = *url;
    request.timeoutInterval = timeout;
    request.cachePolicy = URLRequest::CachePolicy::reloadIgnoringLocalCacheData;
    request.headers.setValue("application/json", "Accept");
    if (body) {
        request.body = body->data();
        request.headers.setValue("application/json", "Content-Type");
    }
    if (idempotencyKey) {
        setHeader(request, "Idempotency-Key", *idempotencyKey);
    }
    if (stepUpReceipt) {
        setHeader(request, stepUpHeader, *stepUpReceipt);
    }
    // The session this request speaks for: a 401 answered to it says nothing of a session
    // adopted, or of nobody signed in, since its token was taken.
    const std::uint64_t sentUnder = m_generation;
    // A token renewal here may wait; an adopted or ended session meanwhile cancels this request.
    if (authenticated) {
        const QString bearer = co_await accessToken(false, token);
        if (!self || m_generation != sentUnder) {
            throw HostedError::cancelled();
        }
        setHeader(request, "Authorization", QStringLiteral("Bearer ") + bearer);
    }

    HTTPTransport::Result result;
    try {
        result = co_await m_transport->send(std::move(request), token);
    } catch (...) {
        // Every transport failure, including Cancelled, is converted by HostedError::from.
        throw HostedError::from(std::current_exception());
    }
    if (!self) {
        throw HostedError::cancelled();
    }

    const int status = result.response.statusCode;
    // Only a 401 whose problem code is authentication_required is handled here; other 401s return
    // to send() and become problems.
    if (status == 401 && authenticated && problem(result.data, status).code == authenticationRequired) {
        if (m_generation != sentUnder) {
            // Not renewed, not repeated with another session's token, and no newer session ended.
            throw HostedError::cancelled();
        }
        // The first such 401 forces a renewal and repeats the request once with retries off; a
        // second one reaches the branch below.
        if (retryUnauthorized && m_session) {
            co_await accessToken(true, token);
            if (!self || m_generation != sentUnder) {
                throw HostedError::cancelled();
            }
            co_return co_await perform(std::move(method), std::move(path), std::move(query), std::move(body),
                                       authenticated, std::move(idempotencyKey), std::move(stepUpReceipt), timeout,
                                       false, std::move(token));
        }
        // With no session left the 401 answer is returned to send() as a normal failure.
        if (m_session) {
            endRefusedSession();
            throw HostedError::signedOut();
        }
    }
    co_return Answer{std::move(result.data), status};
}

// A body that cannot be decoded gets a code chosen by status: 503 gives "server_error", 404 gives
// "request_failed".
HostedProblem HostedAPI::problem(const QByteArray& data, int status) {
    try {
        HostedProblem decoded = HostedProblem::decode(decoding::parse(data));
        decoded.status = status;
        return decoded;
    } catch (const DecodingError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return HostedProblem::withCode(status, status >= 500 ? QStringLiteral("server_error")
                                                         : QStringLiteral("request_failed"));
}

} // namespace veltrune
