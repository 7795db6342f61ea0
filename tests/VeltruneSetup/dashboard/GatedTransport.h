#pragma once

// A hosted transport for the dashboard's tests: answers by path (the last answer of a path is
// reused, after the path's answers given once), and holds a path's answers back until its latch opens, so a test can act while a load
// is still in flight without waiting in real time.
#include "tests/support/Latch.h"

#include "hosted/client/HTTPTransport.h"
#include "hosted/client/URLRequest.h"

#include <QHash>
#include <QStringList>

#include <stdexcept>

namespace veltrune::test::dashboard {

class GatedTransport : public HTTPTransport {
public:
    struct Shared {
        QHash<QString, QByteArray> answers;
        QHash<QString, Latch> gates;
        // Answers given once each, in order, before `answers`: a status and a body.
        QHash<QString, QList<std::pair<int, QByteArray>>> once;
        // "METHOD /path" of every request, in order, and each request's body.
        QStringList paths;
        QList<QByteArray> bodies;
    };

    explicit GatedTransport(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    QCoro::Task<Result> send(URLRequest request, CancelToken token) override {
        const std::shared_ptr<Shared> shared = m_shared;
        const QString path = request.url.path();
        shared->paths << request.method + QLatin1Char(' ') + path;
        shared->bodies << request.body.value_or(QByteArray());
        if (shared->gates.contains(path)) {
            co_await shared->gates.value(path).wait();
        }
        token.throwIfCancelled();
        if (!shared->once.value(path).isEmpty()) {
            const auto [status, body] = shared->once[path].takeFirst();
            co_return Result{body, HTTPURLResponse{status, request.url, {}}};
        }
        if (!shared->answers.contains(path)) {
            throw std::logic_error("GatedTransport: no answer for " + path.toStdString());
        }
        co_return Result{shared->answers.value(path), HTTPURLResponse{200, request.url, {}}};
    }

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace veltrune::test::dashboard
