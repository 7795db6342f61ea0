#pragma once

#include "hosted/client/HTTPTransport.h"
#include "tests/support/Latch.h"

#include <deque>
#include <exception>
#include <optional>
#include <variant>
#include <vector>

namespace veltrune::test {

// A transport for tests: each request takes the next queued step (an answer, a failure or a
// hang) and is recorded. A request with nothing queued fails with std::logic_error, which
// names it. A cancelled token makes any waiting request fail with Cancelled.
class FakeTransport : public HTTPTransport {
public:
    // The next request is answered with the status, body and headers, after `delaySeconds`.
    void reply(int status, QByteArray body = {}, HTTPHeaders headers = {}, double delaySeconds = 0);
    // The next request fails with the error (after `delaySeconds`).
    void fail(std::exception_ptr error, double delaySeconds = 0);
    template <typename E>
    void fail(E error, double delaySeconds = 0) {
        fail(std::make_exception_ptr(std::move(error)), delaySeconds);
    }
    // The next request gets no answer: it waits until its token fires.
    void hang();
    // The next request waits until the latch opens (or its token fires), then is answered
    // with the status, body and headers.
    void replyWhen(Latch latch, int status, QByteArray body = {}, HTTPHeaders headers = {});

    // Every request sent, in order.
    const std::vector<URLRequest>& requests() const { return m_requests; }
    // Steps still queued.
    std::size_t queued() const { return m_steps.size(); }

    QCoro::Task<Result> send(URLRequest request, CancelToken token) override;

private:
    struct Answer {
        int status;
        QByteArray body;
        HTTPHeaders headers;
    };
    struct Failure {
        std::exception_ptr error;
    };
    struct Hang {};
    struct Step {
        std::variant<Answer, Failure, Hang> action;
        double delaySeconds = 0;
        std::optional<Latch> gate;
    };

    std::deque<Step> m_steps;
    std::vector<URLRequest> m_requests;
};

} // namespace veltrune::test
