#pragma once

#include "hosted/client/HTTPTransport.h"

#include <memory>

class QNetworkAccessManager;

namespace veltrune {

// The real transport, over Qt's network access. It sends the request as given: method,
// headers, body and time-out all come from the request. Redirects are followed only as the
// request's redirect policy allows (by default none: a 3xx answer is the answer), nothing is
// cached beyond what the request's cache policy allows, and TLS certificates are always
// verified.
//
// The time-out counts from the last sign of progress (sent or received bytes), and the whole
// request may take at most three times as long however steadily it progresses; when either
// runs out the request fails with QNetworkReply::TimeoutError. An answer whose body (as
// announced, or as received once decoded) grows past the size limit is aborted at once and
// fails with HostedError::invalidResponse; so does an answer Qt reports an error on without
// finishing it (a decompression bomb), a tenth of a second after the error. A fired token
// aborts the request, which then fails with Cancelled. Any other failure is a TransportError, a content error on a 2xx answer
// included (only an error status makes a failed answer an answer); an answer that is not HTTP
// fails with HostedError::invalidResponse.
//
// Build and use it on the main thread. Requests in flight keep the network access alive when
// the transport is destroyed.
class URLSessionTransport : public HTTPTransport {
public:
    // The largest answer body taken in, in bytes.
    static constexpr qint64 defaultMaximumAnswerBytes = qint64(8) * 1024 * 1024;
    // How many times the request's time-out the whole request may take.
    static constexpr double deadlineFactor = 3;

    explicit URLSessionTransport(qint64 maximumAnswerBytes = defaultMaximumAnswerBytes);
    ~URLSessionTransport() override;

    QCoro::Task<Result> send(URLRequest request, CancelToken token) override;

    // Whether a request under `policy`, now at `from`, may go on to `to`.
    static bool followsRedirect(URLRequest::RedirectPolicy policy, const QUrl& from, const QUrl& to);

private:
    std::shared_ptr<QNetworkAccessManager> m_manager;
    qint64 m_maximumAnswerBytes;
};

} // namespace veltrune
