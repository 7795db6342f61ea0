#pragma once

#include "hosted/client/HTTPTransport.h"
#include "tests/support/FakeTransport.h"
#include "tests/support/Latch.h"

#include <QString>

#include <deque>
#include <map>
#include <vector>

namespace veltrune::test {

// The fake transport with gates: the next request to a gated path waits at its latch before
// it takes the next queued answer, so a test can act while that request is in flight.
// Answers are taken in the order requests pass their gates.
class GatedTransport : public HTTPTransport {
public:
    FakeTransport answers;

    void holdNext(const QString& path, Latch latch) { m_gates[path].push_back(std::move(latch)); }
    // Every request, in the order sent (before any gate).
    const std::vector<URLRequest>& sent() const { return m_sent; }

    QCoro::Task<Result> send(URLRequest request, CancelToken token) override {
        m_sent.push_back(request);
        auto found = m_gates.find(request.url.path());
        if (found != m_gates.end() && !found->second.empty()) {
            const Latch latch = found->second.front();
            found->second.pop_front();
            co_await latch.wait();
        }
        co_return co_await answers.send(std::move(request), std::move(token));
    }

private:
    std::map<QString, std::deque<Latch>> m_gates;
    std::vector<URLRequest> m_sent;
};

} // namespace veltrune::test
