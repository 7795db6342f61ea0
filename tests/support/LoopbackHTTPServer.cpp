/*
 * Runs the loopback server: accept() gives each connection a read buffer, read() gathers bytes
 * until the head and its Content-Length body are in, records the request and calls respond(),
 * which prefers a once-queued answer over the path's standing one, and send() writes it or hands
 * the socket to the held list, a stream or a trickle timer. Answers, queues and held sockets are
 * state the test sets between requests.
 */
#include "tests/support/LoopbackHTTPServer.h"

#include <QTcpSocket>
#include <QTimer>

#include <memory>
#include <utility>

#include <stdexcept>

namespace veltrune::test {

// The first header whose name matches ignoring case wins; a missing header and an empty one both
// give an empty array.
QByteArray LoopbackHTTPServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

LoopbackHTTPServer::Answer LoopbackHTTPServer::plainAnswer(int status, QByteArray body, Headers headers) {
    Answer answer;
    answer.status = status;
    answer.body = std::move(body);
    answer.headers = std::move(headers);
    return answer;
}

// Special answers are all status 200 with no headers; what `amount` means depends on the kind.
LoopbackHTTPServer::Answer LoopbackHTTPServer::special(Answer::Kind kind, qint64 amount) {
    Answer answer;
    answer.status = 200;
    answer.kind = kind;
    answer.amount = amount;
    return answer;
}

LoopbackHTTPServer::LoopbackHTTPServer(QObject* parent) : QObject(parent) {
    // Port 0 lets the system pick a free port; url() reads it back from serverPort().
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("LoopbackHTTPServer: cannot listen on 127.0.0.1");
    }
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHTTPServer::accept);
}

QUrl LoopbackHTTPServer::url(const QString& target) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(target));
}

void LoopbackHTTPServer::answer(const QByteArray& path, int status, QByteArray body, Headers headers) {
    // Replaces any standing answer for the path, including a hang, stream, trickle or announce set
    // earlier.
    m_answers[path] = plainAnswer(status, std::move(body), std::move(headers));
}

void LoopbackHTTPServer::answerOnce(const QByteArray& path, int status, QByteArray body, Headers headers) {
    m_queued[path].push_back(plainAnswer(status, std::move(body), std::move(headers)));
}

void LoopbackHTTPServer::hang(const QByteArray& path) { m_answers[path] = special(Answer::Kind::hang); }

void LoopbackHTTPServer::redirect(const QByteArray& path, int status, const QUrl& location) {
    // Goes through answer(), so it too replaces the path's standing answer.
    answer(path, status, {}, {{"Location", location.toEncoded()}});
}

void LoopbackHTTPServer::stream(const QByteArray& path, QByteArray chunk, qint64 stopAfter) {
    Answer answer = special(Answer::Kind::stream, stopAfter);
    answer.body = std::move(chunk);
    m_answers[path] = std::move(answer);
}

void LoopbackHTTPServer::trickle(const QByteArray& path, int intervalMs, int bytes) {
    Answer answer = special(Answer::Kind::trickle, bytes);
    answer.intervalMs = intervalMs;
    m_answers[path] = std::move(answer);
}

void LoopbackHTTPServer::announce(const QByteArray& path, qint64 length) {
    m_answers[path] = special(Answer::Kind::announce, length);
}

// Queued, so only the next request to the path is held; later ones fall back to the standing
// answer.
void LoopbackHTTPServer::holdOnce(const QByteArray& path) { m_queued[path].push_back(special(Answer::Kind::hold)); }

int LoopbackHTTPServer::releaseHeld(int status, QByteArray body, Headers headers) {
    // Emptying the list up front answers each held request at most once; sockets already deleted
    // or no longer connected are dropped uncounted.
    const std::vector<QPointer<QTcpSocket>> held = std::exchange(m_held, {});
    const Answer answer = plainAnswer(status, std::move(body), std::move(headers));
    int released = 0;
    for (const QPointer<QTcpSocket>& socket : held) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            send(socket, answer);
            ++released;
        }
    }
    return released;
}

void LoopbackHTTPServer::accept() {
    // Loops because several connections may be pending for one newConnection signal.
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        // Parenting to the server frees sockets with it even if the client never disconnects.
        socket->setParent(this);
        m_buffers.emplace(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Dropping the buffer here is what openConnections() counts down.
            m_buffers.erase(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHTTPServer::read(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    // The head ends at the first blank line; until it arrives the method waits for more readyRead.
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return;
    }
    // Splitting on '\n' leaves a trailing '\r' on each line, which the trimmed() calls strip.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // "GET /v1/x?y=1 HTTP/1.1" gives method "GET" and target "/v1/x?y=1"; a short line gives empty
    // parts.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request{.method = requestLine.value(0), .target = requestLine.value(1), .headers = {}, .body = {}};
    // Without Content-Length the body is empty; a repeated header keeps its last value.
    qsizetype length = 0;
    for (qsizetype index = 1; index < lines.size(); ++index) {
        const qsizetype colon = lines[index].indexOf(':');
        if (colon < 0) {
            continue;
        }
        const QByteArray name = lines[index].left(colon).trimmed();
        const QByteArray value = lines[index].mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
            length = value.toLongLong();
        }
    }
    // With the head ending at 100 and a length of 20, the request is complete only at 124 bytes.
    if (buffer.size() < headEnd + 4 + length) {
        return;
    }
    request.body = buffer.mid(headEnd + 4, length);
    // Bytes past the body are dropped with the buffer.
    buffer.clear();
    m_received.push_back(request);
    respond(socket, request);
}

void LoopbackHTTPServer::respond(QTcpSocket* socket, const Request& request) {
    // The query is cut off, so "/a?b=1" looks up "/a".
    const QByteArray path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                                : request.target.indexOf('?'));
    // A default Answer is a plain 404 with an empty body, which is what unknown paths get.
    Answer answer;
    if (auto queued = m_queued.find(path); queued != m_queued.end() && !queued->second.empty()) {
        answer = std::move(queued->second.front());
        queued->second.pop_front();
    } else if (const auto found = m_answers.find(path); found != m_answers.end()) {
        answer = found->second;
    }
    send(socket, answer);
}

void LoopbackHTTPServer::send(QTcpSocket* socket, const Answer& answer) {
    // The reason phrase is always "Status"; hang and hold build this head but never write it.
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
    for (const auto& [name, value] : answer.headers) {
        out += name + ": " + value + "\r\n";
    }
    switch (answer.kind) {
    // Nothing is written and the connection stays open until the client leaves.
    case Answer::Kind::hang:
        return;
    case Answer::Kind::hold:
        // QPointer turns null if the socket is deleted, which releaseHeld() checks.
        m_held.emplace_back(socket);
        return;
    case Answer::Kind::stream:
        socket->write(out + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        streamTo(socket, answer);
        return;
    case Answer::Kind::trickle:
        socket->write(out + "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n");
        trickleTo(socket, answer);
        return;
    case Answer::Kind::announce:
        // No body and no "Connection: close", so the client waits for bytes that never come.
        socket->write(out + "Content-Length: " + QByteArray::number(answer.amount) + "\r\n\r\n");
        return;
    case Answer::Kind::plain:
        break;
    }
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += answer.body;
    socket->write(out);
    // disconnectFromHost() closes only after the pending bytes are written.
    socket->disconnectFromHost();
}

namespace {

// Frames data as one chunk: its size in hex, e.g. "x" gives "1\r\nx\r\n".
QByteArray chunkOf(const QByteArray& data) { return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n"; }

} // namespace

void LoopbackHTTPServer::streamTo(QTcpSocket* socket, const Answer& answer) {
    // Refilled whenever the socket has drained, so the server holds little and the client
    // sets the pace.
    auto sent = std::make_shared<qint64>(0);
    const QByteArray chunk = chunkOf(answer.body);
    // `sent` counts body bytes, not framing, and may overshoot: a 4-byte chunk with stopAfter 10
    // goes out three times (12 bytes) before the end marker.
    const qint64 stopAfter = answer.amount;
    const qint64 piece = answer.body.size();
    const auto refill = [socket, sent, chunk, stopAfter, piece] {
        if (*sent >= stopAfter || socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        // Keeps under 1 MiB queued in the socket, so memory stays bounded.
        while (socket->bytesToWrite() < 1024 * 1024 && *sent < stopAfter) {
            socket->write(chunk);
            *sent += piece;
        }
        if (*sent >= stopAfter) {
            socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
        }
    };
    // With the socket as context, the connection ends when the socket is deleted.
    connect(socket, &QTcpSocket::bytesWritten, socket, refill);
    // The first call starts the flow; later refills come from bytesWritten.
    refill();
}

void LoopbackHTTPServer::trickleTo(QTcpSocket* socket, const Answer& answer) {
    // Parented to the socket, the timer is deleted with it.
    auto* timer = new QTimer(socket);
    auto left = std::make_shared<qint64>(answer.amount);
    // With bytes 3 and an interval of 100 ms, "x" goes out at 100, 200 and 300 ms and the body
    // ends at 400 ms.
    connect(timer, &QTimer::timeout, socket, [socket, timer, left] {
        if (socket->state() != QAbstractSocket::ConnectedState) {
            timer->stop();
            return;
        }
        if (*left <= 0) {
            timer->stop();
            socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        --*left;
        socket->write(chunkOf("x"));
    });
    timer->start(answer.intervalMs);
}

} // namespace veltrune::test
