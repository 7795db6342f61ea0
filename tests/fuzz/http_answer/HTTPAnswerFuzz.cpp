// Answers one request of the real transport with arbitrary bytes from a server on 127.0.0.1:
// the first byte picks the request (method, redirect policy), the rest is written back as the
// server's whole answer before it closes. Whatever arrives, the request ends with an answer no
// larger than the size limit, a TransportError, or HostedError::invalidResponse; a redirect is
// never followed back to the server; nothing crashes or leaks.
#include "hosted/client/HostedError.h"
#include "hosted/client/TransportError.h"
#include "hosted/client/URLSessionTransport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

constexpr qint64 limit = 4096;

enum class Outcome { pending, answer, failure };

struct Run {
    Outcome outcome = Outcome::pending;
    QEventLoop* loop = nullptr;
};

QCoro::Task<void> send(veltrune::URLSessionTransport& transport, veltrune::URLRequest request,
                       std::shared_ptr<Run> run) {
    try {
        const veltrune::HTTPTransport::Result result = co_await transport.send(std::move(request), {});
        if (result.data.size() > limit || result.response.statusCode < 0) {
            std::abort();
        }
        run->outcome = Outcome::answer;
    } catch (const veltrune::TransportError&) {
        run->outcome = Outcome::failure;
    } catch (const veltrune::HostedError& error) {
        if (!(error == veltrune::HostedError::invalidResponse())) {
            std::abort();
        }
        run->outcome = Outcome::failure;
    }
    if (run->loop != nullptr) {
        run->loop->quit();
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::uint8_t choice = data[0];
    const QByteArray answer(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));

    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    // Qt may send the request again on a fresh connection when one closes early; anything
    // but the request itself would be a redirect followed.
    bool followed = false;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server, &followed, &answer] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            auto head = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, head, &followed] {
                *head += socket->readAll();
                const qsizetype end = head->indexOf("\r\n");
                if (end >= 0 && !head->left(end).contains(" /v1/things HTTP/")) {
                    followed = true;
                }
            });
            socket->write(answer);
            socket->disconnectFromHost();
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });

    veltrune::URLSessionTransport transport(limit);
    veltrune::URLRequest request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/v1/things").arg(server.serverPort()));
    request.timeoutInterval = 0.5;
    request.headers.setValue("Bearer fuzz-token", "Authorization");
    if (choice & 1) {
        request.method = QStringLiteral("POST");
        request.body = QByteArray("{\"password\":\"fuzz\"}");
    }
    if (choice & 2) {
        request.redirects = veltrune::URLRequest::RedirectPolicy::httpsToHttps;
    }

    auto run = std::make_shared<Run>();
    auto task = send(transport, request, run);
    if (run->outcome == Outcome::pending) {
        QEventLoop loop;
        run->loop = &loop;
        QTimer::singleShot(5000, &loop, &QEventLoop::quit);
        loop.exec();
        run->loop = nullptr;
    }
    // Every request ends within its deadline (three times 0.5 s).
    if (run->outcome == Outcome::pending) {
        std::abort();
    }
    if (followed) {
        std::abort();
    }
    return 0;
}
