#include "DriverClient.h"

#include <QJsonDocument>

#include <cerrno>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

DriverClient::DriverClient(const QString& socketPath) {
    const QByteArray path = socketPath.toUtf8();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (static_cast<std::size_t>(path.size()) >= sizeof address.sun_path) {
        return;
    }
    std::memcpy(address.sun_path, path.constData(), static_cast<std::size_t>(path.size()));
    m_socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_socket >= 0 && ::connect(m_socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(m_socket);
        m_socket = -1;
    }
}

DriverClient::~DriverClient() {
    if (m_socket >= 0) {
        ::close(m_socket);
    }
}

bool DriverClient::write(const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::send(m_socket, bytes.constData() + written,
                                     static_cast<std::size_t>(bytes.size() - written), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += count;
    }
    return true;
}

void DriverClient::finishWriting() { ::shutdown(m_socket, SHUT_WR); }

QByteArray DriverClient::readAll(std::chrono::milliseconds timeout) {
    QByteArray received;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!m_closed) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd waiting{m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char chunk[65536];
        const ssize_t count = ::recv(m_socket, chunk, sizeof chunk, 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            m_closed = true;
            break;
        }
        received.append(chunk, count);
    }
    return received;
}

QByteArray DriverClient::readSome(qsizetype limit) {
    QByteArray received(limit, Qt::Uninitialized);
    while (!m_closed) {
        pollfd waiting{m_socket, POLLIN, 0};
        if (::poll(&waiting, 1, 20000) <= 0) {
            break;
        }
        const ssize_t count = ::recv(m_socket, received.data(), static_cast<std::size_t>(limit), 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            m_closed = true;
            break;
        }
        received.truncate(count);
        return received;
    }
    return {};
}

bool DriverClient::closedWithoutReply(std::chrono::milliseconds timeout) {
    return readAll(timeout).isEmpty() && m_closed;
}

QByteArray DriverClient::exchange(const QString& socketPath, const QByteArray& line) {
    DriverClient client(socketPath);
    if (!client.isConnected() || !client.write(line)) {
        return {};
    }
    return client.readAll();
}

QByteArray DriverClient::request(const QString& socketPath, const QJsonObject& request) {
    return exchange(socketPath, QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
}
