/*
 * Queues the steps a FakeTransport plays back and plays them in send(): each request is recorded
 * first, even one that then fails for an empty queue, takes the front step, and waits through its
 * delay and latch before answering or rethrowing.
 */
#include "tests/support/FakeTransport.h"

#include "hosted/client/Sleep.h"

#include <limits>
#include <stdexcept>

namespace veltrune::test {

void FakeTransport::reply(int status, QByteArray body, HTTPHeaders headers, double delaySeconds) {
    m_steps.push_back({Answer{status, std::move(body), std::move(headers)}, delaySeconds, std::nullopt});
}

void FakeTransport::fail(std::exception_ptr error, double delaySeconds) {
    m_steps.push_back({Failure{std::move(error)}, delaySeconds, std::nullopt});
}

void FakeTransport::replyWhen(Latch latch, int status, QByteArray body, HTTPHeaders headers) {
    m_steps.push_back({Answer{status, std::move(body), std::move(headers)}, 0, std::move(latch)});
}

// The infinite delay is slept in a loop, so the header's contract is that only the token's
// cancellation ends such a request.
void FakeTransport::hang() { m_steps.push_back({Hang{}, std::numeric_limits<double>::infinity(), std::nullopt}); }

QCoro::Task<HTTPTransport::Result> FakeTransport::send(URLRequest request, CancelToken token) {
    m_requests.push_back(request);
    if (m_steps.empty()) {
        throw std::logic_error("FakeTransport: no answer queued for " + request.method.toStdString() + " " +
                               request.url.toString().toStdString());
    }
    // The step leaves the queue before any wait, so a second request sent while this one waits
    // takes the next step.
    const Step step = m_steps.front();
    m_steps.pop_front();

    // A token already cancelled fails the request even though its step is used up.
    token.throwIfCancelled();
    if (std::holds_alternative<Hang>(step.action)) {
        for (;;) {
            co_await veltrune::sleep(step.delaySeconds, token);
        }
    }
    if (step.delaySeconds > 0) {
        co_await veltrune::sleep(step.delaySeconds, token);
    }
    if (step.gate) {
        co_await step.gate->wait();
        // Latch::wait() takes no token, so a cancel that came during the wait is noticed here,
        // after the latch opens.
        token.throwIfCancelled();
    }
    if (const auto* failure = std::get_if<Failure>(&step.action)) {
        std::rethrow_exception(failure->error);
    }
    const auto& answer = std::get<Answer>(step.action);
    // The response carries the request's own URL.
    co_return Result{answer.body, HTTPURLResponse{answer.status, request.url, answer.headers}};
}

} // namespace veltrune::test
