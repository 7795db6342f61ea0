#pragma once

#include "hosted/client/HTTPTransport.h"

#include <memory>

class QNetworkAccessManager;

namespace veltrune {

// The real transport, over Qt's network access. It sends the request as given: method,
// headers, body and time-out all come from the request. Redirects are followed as Qt does by
// default (never from https to http), nothing is cached beyond what the request's cache
// policy allows, and TLS certificates are always verified.
//
// The time-out counts from the last sign of progress (sent or received bytes); when it runs
// out the request fails with QNetworkReply::TimeoutError. A fired token aborts the request,
// which then fails with Cancelled. Any other failure without an HTTP answer is a
// TransportError; an answer that is not HTTP fails with HostedError::invalidResponse.
//
// Build and use it on the main thread. Requests in flight keep the network access alive when
// the transport is destroyed.
class URLSessionTransport : public HTTPTransport {
public:
    URLSessionTransport();
    ~URLSessionTransport() override;

    QCoro::Task<Result> send(URLRequest request, CancelToken token) override;

private:
    std::shared_ptr<QNetworkAccessManager> m_manager;
};

} // namespace veltrune
