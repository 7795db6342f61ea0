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
    return result;
}

// The errors Qt reports for an HTTP answer with an error status: the answer itself arrived.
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

URLSessionTransport::URLSessionTransport() : m_manager(new QNetworkAccessManager, releaseManager) {}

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

    // The abort is queued so that the reply never finishes inside the timer's or the token's
    // own signal.
    bool timedOut = false;
    bool cancelled = false;
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(timeoutMilliseconds(request.timeoutInterval));
    QNetworkReply* const raw = reply.get();
    QObject::connect(&idle, &QTimer::timeout, raw, [raw, &timedOut] {
        timedOut = true;
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    const auto progress = [&idle] {
        if (idle.isActive()) {
            idle.start();
        }
    };
    QObject::connect(raw, &QNetworkReply::uploadProgress, &idle, progress);
    QObject::connect(raw, &QNetworkReply::downloadProgress, &idle, progress);
    const QMetaObject::Connection onCancel = token.onCancel(raw, [raw, &cancelled] {
        cancelled = true;
        QMetaObject::invokeMethod(raw, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    // The reply outlives this frame until the event loop deletes it; so must not the handler.
    const auto disconnect = qScopeGuard([onCancel] { QObject::disconnect(onCancel); });
    idle.start();

    co_await raw;
    idle.stop();

    if (cancelled) {
        throw Cancelled();
    }
    if (timedOut) {
        throw TransportError(QNetworkReply::TimeoutError, QStringLiteral("The request timed out."));
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = raw->error();
    if (error != QNetworkReply::NoError && !(status.isValid() && isStatusError(error))) {
        throw TransportError(error, raw->errorString());
    }
    if (!status.isValid()) {
        throw HostedError::invalidResponse();
    }

    HTTPURLResponse response{.statusCode = status.toInt(), .url = raw->url(), .headers = {}};
    for (const auto& [name, value] : raw->rawHeaderPairs()) {
        response.headers.setValue(value, name);
    }
    co_return Result{raw->readAll(), std::move(response)};
}

} // namespace veltrune
