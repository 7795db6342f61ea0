#pragma once

#include "hosted/client/CancelToken.h"
#include "hosted/client/HTTPURLResponse.h"
#include "hosted/client/URLRequest.h"

#include <QByteArray>

#include <QCoroTask>

namespace veltrune {

// Performs one HTTP request.
class HTTPTransport {
public:
    struct Result {
        // The answer's body, possibly empty.
        QByteArray data;
        HTTPURLResponse response;
    };

    virtual ~HTTPTransport() = default;

    // Sends the request unchanged and yields the answer whatever its HTTP status: an error
    // status is a normal result here. A request that gets no answer fails (TransportError,
    // Cancelled when the token fires, HostedError::invalidResponse for an answer that is not
    // HTTP); HostedError::from classifies the failure. Call it on the main thread.
    virtual QCoro::Task<Result> send(URLRequest request, CancelToken token) = 0;
};

} // namespace veltrune
