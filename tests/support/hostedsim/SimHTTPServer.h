#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <map>
#include <optional>

class QTcpSocket;

namespace veltrune::test {

// A small HTTP/1.1 server on 127.0.0.1 that hands every request to one handler and writes
// its answer back. One request per connection, answered and closed; the hosted client opens
// a connection per request, so keep-alive is not needed.
class SimHTTPServer : public QObject {
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        // The path without the query, and the query without its "?".
        QByteArray path;
        QByteArray query;
        Headers headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const;
    };
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/json";
    };
    using Handler = std::function<Response(const Request&)>;

    // Listens on 127.0.0.1 at `port` (0: a free port); check isListening().
    SimHTTPServer(quint16 port, Handler handler, QObject* parent = nullptr);

    // Takes one whole request off the front of `buffer`: nothing while it is incomplete, a
    // request when it is whole; `tooLarge` when it can never fit (the buffer is then emptied).
    static std::optional<Request> take(QByteArray& buffer, bool& tooLarge);

    bool isListening() const { return m_server.isListening(); }
    quint16 port() const { return m_server.serverPort(); }
    QUrl origin() const;

private:
    void accept();
    void read(QTcpSocket* socket);

    // Requests bigger than this are refused: the service is for tests, not for uploads.
    static constexpr qsizetype largestRequest = 1 << 20;

    QTcpServer m_server;
    Handler m_handler;
    std::map<QTcpSocket*, QByteArray> m_buffers;
};

} // namespace veltrune::test
