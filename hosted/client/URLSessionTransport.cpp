#include "hosted/client/URLSessionTransport.h"

#include "hosted/client/Cancelled.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/Sleep.h"
#include "hosted/client/TransportError.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>

namespace veltrune {

namespace {

// A request whose time-out is not a positive number waits as long as a request does by
// default.
constexpr double defaultTimeoutSeconds = 60;

int timeoutMilliseconds(double seconds) { return timerMilliseconds(seconds > 0 ? seconds : defaultTimeoutSeconds); }

QNetworkRequest networkRequest(const URLRequest& request) {
    QNetworkRequest result(request.url);
    for (const auto& [name, value] : request.headers.fields()) {
        result.setRawHeader(name, value);
    }
    result.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                        request.cachePolicy == URLRequest::CachePolicy::reloadIgnoringLocalCacheData
                            ? QNetworkRequest::AlwaysNetwork
                            : QNetworkRequest::PreferNetwork);
    // Manual: a 3xx answer comes back as the answer. User-verified: every hop is checked
    // against the request's policy before it is taken.
    result.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                        request.redirects == URLRequest::RedirectPolicy::none
                            ? QNetworkRequest::ManualRedirectPolicy
                            : QNetworkRequest::UserVerifiedRedirectPolicy);
    return result;
}

// What Qt keeps of an answer before this transport has taken it: the network is read no
// faster than the body is taken, so an answer past the size limit is stopped early.
constexpr qint64 readBufferBytes = 256 * 1024;

// How long a reply may stay unfinished after Qt reported an error on it.
constexpr int stalledErrorMs = 100;

bool isSuccess(int status) { return status >= 200 && status <= 299; }

// The errors Qt reports for an HTTP answer with an error status: the answer itself arrived.
// A content error (a body that failed to decode, say) on a 2xx answer is no such thing.
bool isStatusError(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

struct ReplyDeleter {
    void operator()(QNetworkReply* reply) const { reply->deleteLater(); }
};

// The manager deletes its replies with it. Its last owner may be a request that ends inside
// its reply's own signal (the transport was destroyed while the request was in flight), so
// while a reply remains the manager goes at the next turn of the event loop instead.
void releaseManager(QNetworkAccessManager* manager) {
    if (manager->findChildren<QNetworkReply*>(Qt::FindDirectChildrenOnly).isEmpty()) {
        delete manager;
    } else {
        manager->deleteLater();
    }
}

} // namespace

URLSessionTransport::URLSessionTransport(qint64 maximumAnswerBytes)
    : m_manager(new QNetworkAccessManager, releaseManager), m_maximumAnswerBytes(maximumAnswerBytes) {}

URLSessionTransport::~URLSessionTransport() = default;

QCoro::Task<HTTPTransport::Result> URLSessionTransport::send(URLRequest request, CancelToken token) {
    token.throwIfCancelled();
    const std::shared_ptr<QNetworkAccessManager> manager = m_manager;

    const QNetworkRequest outgoing = networkRequest(request);
    const QByteArray verb = request.method.toUtf8();
    // A plain GET goes through get(), which also loads the schemes that are not HTTP (their
    // answers are refused below); custom requests are for HTTP only.
    QNetworkReply* sent = nullptr;
    if (request.body) {
        sent = manager->sendCustomRequest(outgoing, verb, *request.body);
    } else if (verb == "GET") {
        sent = manager->get(outgoing);
    } else {
        sent = manager->sendCustomRequest(outgoing, verb);
    }
    const std::unique_ptr<QNetworkReply, ReplyDeleter> reply(sent);

    // The abort is queued so that the reply never finishes inside the timers', the token's or
    // the reply's own signal.
    QNetworkReply* const raw = reply.get();
    const auto stop = [raw] { QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection); };
    raw->setReadBufferSize(readBufferBytes);
    bool timedOut = false;
    bool cancelled = false;
    bool tooLarge = false;
    bool redirectRefused = false;
    QByteArray body;

    const double timeout = request.timeoutInterval > 0 ? request.timeoutInterval : defaultTimeoutSeconds;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(timeoutMilliseconds(timeout));
    QObject::connect(&idle, &QTimer::timeout, raw, [&timedOut, stop] {
        timedOut = true;
        stop();
    });
    // However steadily an answer trickles in, the request ends.
    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setInterval(timerMilliseconds(timeout * deadlineFactor));
    QObject::connect(&deadline, &QTimer::timeout, raw, [&timedOut, stop] {
        timedOut = true;
        stop();
    });
    const auto progress = [&idle] {
        if (idle.isActive()) {
            idle.start();
        }
    };
    QObject::connect(raw, &QNetworkReply::uploadProgress, &idle, progress);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &idle, progress);

    // The body is taken as it arrives, so that its size is known before Qt buffers more.
    const qint64 limit = m_maximumAnswerBytes;
    const auto refuse = [&tooLarge, &body, stop] {
        tooLarge = true;
        body = QByteArray();
        stop();
    };
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &idle, [raw, limit, &tooLarge, refuse] {
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (!tooLarge && announced.isValid() && announced.toLongLong() > limit) {
            refuse();
        }
    });
    QObject::connect(raw, &QNetworkReply::readyRead, &idle, [raw, limit, &tooLarge, &body, refuse] {
        if (tooLarge) {
            return;
        }
        body += raw->read(std::min(limit + 1 - body.size(), raw->bytesAvailable()));
        if (body.size() > limit) {
            refuse();
        }
    });

    // Qt reports some failures (a body that does not decompress, a decompression bomb) as an
    // error on a reply it then never finishes: the read buffer above keeps the rest of the
    // answer waiting. A reply that has not finished shortly after its error is ended here.
    bool stalled = false;
    QTimer afterError;
    afterError.setSingleShot(true);
    afterError.setInterval(stalledErrorMs);
    QObject::connect(raw, &QNetworkReply::errorOccurred, &afterError, [&afterError] {
        if (!afterError.isActive()) {
            afterError.start();
        }
    });
    QObject::connect(&afterError, &QTimer::timeout, raw, [raw, &stalled, stop] {
        if (!raw->isFinished()) {
            stalled = true;
            stop();
        }
    });

    const URLRequest::RedirectPolicy policy = request.redirects;
    QObject::connect(raw, &QNetworkReply::redirected, &idle, [raw, policy, &redirectRefused, stop](const QUrl& to) {
        if (followsRedirect(policy, raw->url(), to)) {
            Q_EMIT raw->redirectAllowed();
        } else {
            redirectRefused = true;
            stop();
        }
    });

    const QMetaObject::Connection onCancel = token.onCancel(raw, [&cancelled, stop] {
        cancelled = true;
        stop();
    });
    // The reply outlives this frame until the event loop deletes it; so must not the handler.
    const auto disconnect = qScopeGuard([onCancel] { QObject::disconnect(onCancel); });
    idle.start();
    deadline.start();

    co_await raw;
    idle.stop();
    deadline.stop();
    afterError.stop();

    if (cancelled) {
        throw Cancelled();
    }
    if (timedOut) {
        throw TransportError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out."));
    }
    if (tooLarge || stalled) {
        throw HostedError::invalidResponse();
    }
    if (redirectRefused) {
        throw TransportError(QNetworkReply::InsecureRedirectError,
                             QStringLiteral("The request was redirected to an address it may not follow."));
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = raw->error();
    const bool failedAnswer = status.isValid() && !isSuccess(status.toInt()) && isStatusError(error);
    if (error != QNetworkReply::NoError && !failedAnswer) {
        throw TransportError(error, raw->errorString());
    }
    if (!status.isValid()) {
        throw HostedError::invalidResponse();
    }
    body += raw->read(std::min(limit + 1 - body.size(), raw->bytesAvailable()));
    if (body.size() > limit || raw->bytesAvailable() > 0) {
        throw HostedError::invalidResponse();
    }

    HTTPURLResponse response{.statusCode = status.toInt(), .url = raw->url(), .headers = {}};
    for (const auto& [name, value] : raw->rawHeaderPairs()) {
        response.headers.setValue(value, name);
    }
    co_return Result{std::move(body), std::move(response)};
}

bool URLSessionTransport::followsRedirect(URLRequest::RedirectPolicy policy, const QUrl& from, const QUrl& to) {
    switch (policy) {
    case URLRequest::RedirectPolicy::none:
        return false;
    case URLRequest::RedirectPolicy::httpsToHttps: {
        const QUrl next = from.resolved(to);
        return from.scheme() == QStringLiteral("https") && next.scheme() == QStringLiteral("https") &&
               !next.host().isEmpty();
    }
    }
    return false;
}

} // namespace veltrune
