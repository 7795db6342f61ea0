#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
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
// answered. Hostile answers for the transport's limits: a redirect, a body streamed in
// chunks without end (up to a safety limit), a body that trickles in byte by byte, and an
// announced length that never arrives.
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
    // Answers `status` with a "Location" of `location`, and an empty body.
    void redirect(const QByteArray& path, int status, const QUrl& location);
    // Answers 200 with a chunked body of `chunk` repeated as fast as the client reads, until
    // `stopAfter` bytes have gone (then the body ends properly), or the client goes.
    void stream(const QByteArray& path, QByteArray chunk, qint64 stopAfter);
    // Answers 200 with a chunked body of one byte every `intervalMs` milliseconds, ending
    // after `bytes` bytes.
    void trickle(const QByteArray& path, int intervalMs, int bytes);
    // Answers 200 with "Content-Length: length" and no body at all, and keeps the connection.
    void announce(const QByteArray& path, qint64 length);
    // Queues a one-time hold for the path: the request that reaches it is recorded and kept
    // unanswered until releaseHeld().
    void holdOnce(const QByteArray& path);
    // Answers every request held so far with this answer; how many there were.
    int releaseHeld(int status, QByteArray body, Headers headers = {});
    int heldRequests() const { return static_cast<int>(m_held.size()); }

    const std::vector<Request>& received() const { return m_received; }
    // Connections accepted and not yet closed by the client.
    int openConnections() const { return static_cast<int>(m_buffers.size()); }

private:
    struct Answer {
        enum class Kind { plain, hang, hold, stream, trickle, announce };
        int status = 404;
        QByteArray body;
        Headers headers;
        Kind kind = Kind::plain;
        // stream: bytes to send before ending; trickle: bytes; announce: the length.
        qint64 amount = 0;
        // trickle: milliseconds between bytes.
        int intervalMs = 0;
    };

    static Answer plainAnswer(int status, QByteArray body, Headers headers);
    static Answer special(Answer::Kind kind, qint64 amount = 0);

    void accept();
    void read(QTcpSocket* socket);
    void respond(QTcpSocket* socket, const Request& request);
    void send(QTcpSocket* socket, const Answer& answer);
    void streamTo(QTcpSocket* socket, const Answer& answer);
    void trickleTo(QTcpSocket* socket, const Answer& answer);

    QTcpServer m_server;
    std::map<QByteArray, Answer> m_answers;
    std::map<QByteArray, std::deque<Answer>> m_queued;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::vector<Request> m_received;
    std::vector<QPointer<QTcpSocket>> m_held;
};

} // namespace veltrune::test
