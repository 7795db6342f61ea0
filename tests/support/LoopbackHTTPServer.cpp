#include "tests/support/LoopbackHTTPServer.h"

#include <QTcpSocket>

#include <stdexcept>

namespace veltrune::test {

QByteArray LoopbackHTTPServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

LoopbackHTTPServer::LoopbackHTTPServer(QObject* parent) : QObject(parent) {
    if (!m_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("LoopbackHTTPServer: cannot listen on 127.0.0.1");
    }
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackHTTPServer::accept);
}

QUrl LoopbackHTTPServer::url(const QString& target) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(target));
}

void LoopbackHTTPServer::answer(const QByteArray& path, int status, QByteArray body, Headers headers) {
    m_answers[path] = Answer{status, std::move(body), std::move(headers), false};
}

void LoopbackHTTPServer::answerOnce(const QByteArray& path, int status, QByteArray body, Headers headers) {
    m_queued[path].push_back(Answer{status, std::move(body), std::move(headers), false});
}

void LoopbackHTTPServer::hang(const QByteArray& path) { m_answers[path] = Answer{0, {}, {}, true}; }

void LoopbackHTTPServer::accept() {
    while (QTcpSocket* socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        m_buffers.emplace(socket, QByteArray());
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_buffers.erase(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackHTTPServer::read(QTcpSocket* socket) {
    QByteArray& buffer = m_buffers[socket];
    buffer += socket->readAll();
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        return;
    }
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    Request request{.method = requestLine.value(0), .target = requestLine.value(1), .headers = {}, .body = {}};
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
    if (buffer.size() < headEnd + 4 + length) {
        return;
    }
    request.body = buffer.mid(headEnd + 4, length);
    buffer.clear();
    m_received.push_back(request);
    respond(socket, request);
}

void LoopbackHTTPServer::respond(QTcpSocket* socket, const Request& request) {
    const QByteArray path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size()
                                                                                : request.target.indexOf('?'));
    Answer answer;
    if (auto queued = m_queued.find(path); queued != m_queued.end() && !queued->second.empty()) {
        answer = std::move(queued->second.front());
        queued->second.pop_front();
    } else if (const auto found = m_answers.find(path); found != m_answers.end()) {
        answer = found->second;
    }
    if (answer.hang) {
        return;
    }
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + " Status\r\n";
    for (const auto& [name, value] : answer.headers) {
        out += name + ": " + value + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += answer.body;
    socket->write(out);
    socket->disconnectFromHost();
}

} // namespace veltrune::test
