#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QTcpServer>
#include <QUrl>

#include <deque>
#include <map>
#include <vector>

class QTcpSocket;

namespace veltrune::test {

// A small HTTP/1.1 server on 127.0.0.1 for transport tests. It reads one request per
// connection, records it, and answers with what was set for its path (404 with an empty body
// for paths never set), then closes the connection. A path set to hang is read and never
// answered.
class LoopbackHTTPServer : public QObject {
    Q_OBJECT

public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    struct Request {
        QByteArray method;
        // The request target: path and query.
        QByteArray target;
        Headers headers;
        QByteArray body;

        QByteArray header(const QByteArray& name) const;
    };

    // Listens on a free port of 127.0.0.1.
    explicit LoopbackHTTPServer(QObject* parent = nullptr);

    QUrl url(const QString& target) const;

    void answer(const QByteArray& path, int status, QByteArray body, Headers headers = {});
    // Queues a one-time answer for the path: queued answers go out in order, each once,
    // before the path's standing answer.
    void answerOnce(const QByteArray& path, int status, QByteArray body, Headers headers = {});
    void hang(const QByteArray& path);

    const std::vector<Request>& received() const { return m_received; }
    // Connections accepted and not yet closed by the client.
    int openConnections() const { return static_cast<int>(m_buffers.size()); }

private:
    struct Answer {
        int status = 404;
        QByteArray body;
        Headers headers;
        bool hang = false;
    };

    void accept();
    void read(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);

    QTcpServer m_server;
    std::map<QByteArray, Answer> m_answers;
    std::map<QByteArray, std::deque<Answer>> m_queued;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::vector<Request> m_received;
};

} // namespace veltrune::test
