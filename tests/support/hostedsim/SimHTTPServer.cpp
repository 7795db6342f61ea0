/*
 * Serves HTTP on the loopback address, one request per connection. accept gives each new socket an
 * empty buffer in m_buffers and wires its signals; read appends incoming bytes and calls take,
 * which returns a request only once its head and the body length named by Content-Length have both
 * arrived. A complete request goes to the handler, and write sends the Response and closes the
 * connection; an oversized one gets a 413 instead. When the socket disconnects its buffer entry is
 * dropped and the socket is deleted.
 */
#include "tests/support/hostedsim/SimHTTPServer.h"

#include <QTcpSocket>

namespace veltrune::test {

namespace {

// Only the codes listed get their standard phrase; any other code is sent with the generic phrase
// Status.
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 413:
        return "Payload Too Large";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

// Content-Type goes out only with a body, but Content-Length is always sent, 0 for an empty body,
// so the client knows where the answer ends; Connection: close announces the disconnect that
// follows.
void write(QTcpSocket* socket, const SimHTTPServer::Response& response) {
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.body.isEmpty()) {
        out += "Content-Type: " + response.contentType + "\r\n";
    }
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    out += response.body;
    socket->write(out);
    socket->disconnectFromHost();
}

} // namespace

// Names are compared without case and the first match wins; a missing header gives an empty array.
QByteArray SimHTTPServer::Request::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// When listen fails nothing is connected to newConnection, so the server stays idle; callers check
// isListening.
SimHTTPServer::SimHTTPServer(quint16 port, Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)) {
    if (m_server.listen(QHostAddress::LocalHost, port)) {
        connect(&m_server, &QTcpServer::newConnection, this, &SimHTTPServer::accept);
    }
}

QUrl SimHTTPServer::origin() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

void SimHTTPServer::accept() {
    // Loops because several connections can be pending when one newConnection signal is handled;
    // parenting the socket to the server ends its life with the server even if it never
    // disconnects.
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

// Until the blank line after the headers arrives, the buffer only counts as too large once it
// passes largestRequest.
std::optional<SimHTTPServer::Request> SimHTTPServer::take(QByteArray& buffer, bool& tooLarge) {
    tooLarge = false;
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) {
        tooLarge = buffer.size() > largestRequest;
        if (tooLarge) {
            buffer.clear();
        }
        return std::nullopt;
    }
    // Lines are split on LF only; trimmed removes each trailing CR.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // A malformed request line leaves method or path empty rather than failing, because value()
    // gives an empty array for a missing part.
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    const QByteArray target = requestLine.value(1);
    const qsizetype question = target.indexOf('?');
    Request request{.method = requestLine.value(0),
                    .path = question < 0 ? target : target.left(question),
                    .query = question < 0 ? QByteArray() : target.mid(question + 1),
                    .headers = {},
                    .body = {}};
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
            bool ok = false;
            length = value.toLongLong(&ok);
            // A Content-Length that is not a number, is negative or exceeds the limit is answered
            // as too large.
            if (!ok || length < 0 || length > largestRequest) {
                tooLarge = true;
                buffer.clear();
                return std::nullopt;
            }
        }
    }
    // Example: with the blank line starting at index 40 and Content-Length 10, the request needs
    // 40 + 4 + 10 = 54 bytes; with 50 buffered it waits for more.
    if (buffer.size() < headEnd + 4 + length) {
        tooLarge = headEnd + 4 + length > largestRequest;
        if (tooLarge) {
            buffer.clear();
        }
        return std::nullopt;
    }
    request.body = buffer.mid(headEnd + 4, length);
    buffer.remove(0, headEnd + 4 + length);
    return request;
}

void SimHTTPServer::read(QTcpSocket* socket) {
    const auto found = m_buffers.find(socket);
    if (found == m_buffers.end()) {
        return;
    }
    found->second += socket->readAll();
    bool tooLarge = false;
    const std::optional<Request> request = take(found->second, tooLarge);
    if (tooLarge) {
        write(socket, Response{413, {}, {}});
    } else if (request) {
        // One request per connection: whatever follows it is not read.
        found->second.clear();
        // The handler runs on this thread before the answer is written, so a slow handler holds up
        // every other connection.
        write(socket, m_handler(*request));
    }
}

} // namespace veltrune::test
