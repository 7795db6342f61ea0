// The running app's side of the hand-over: the launches it serves, and those it turns away.
#include "VeltruneSetup/shell/SingleInstance.h"

#include <QLocalSocket>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace veltrune {

Q_DECLARE_LOGGING_CATEGORY(instanceLog)

namespace {

// Room for the most a peer may send, with its separators and end; more ends the connection.
constexpr qsizetype messageLimit = SingleInstance::maximumArguments * (SingleInstance::maximumArgumentBytes + 1) + 1;

// Says "busy" to a peer without waiting, ahead of closing its connection: what the peer reads
// before the close.
void sayBusy(int fd) {
    const QByteArray& word = SingleInstance::busy;
    static_cast<void>(::send(fd, word.constData(), size_t(word.size()), MSG_NOSIGNAL | MSG_DONTWAIT));
}

} // namespace

// One launch being served.
struct SingleInstance::Peer {
    QLocalSocket* socket = nullptr;
    QByteArray data;
    bool done = false;
};

void SingleInstance::turnAwayTheServed() {
    std::vector<std::shared_ptr<Peer>> serving;
    for (const auto& [socket, peer] : m_peers) {
        if (!peer->done) {
            serving.push_back(peer);
        }
    }
    for (const auto& peer : serving) {
        turnAway(peer, nullptr);
    }
}

void SingleInstance::dropPeers() {
    for (const auto& [socket, peer] : std::exchange(m_peers, {})) {
        socket->disconnect(this);
        delete socket;
    }
}

void SingleInstance::accept() {
    for (;;) {
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) {
                continue;
            }
            if (errno == EMFILE || errno == ENFILE) {
                // No descriptor to take it with: it waits in the queue until one is free.
                m_notifier->setEnabled(false);
                QTimer::singleShot(100, this, [this] {
                    if (m_notifier) {
                        m_notifier->setEnabled(true);
                    }
                });
            }
            return;
        }
        if (!m_peerCheck(fd)) {
            qCWarning(instanceLog, "a launch of another user was refused");
            sayBusy(fd);
            ::close(fd);
            continue;
        }
        if (openConnections() >= maximumConnections) {
            takeWaiting(fd);
            continue;
        }
        serve(fd);
    }
}

void SingleInstance::takeWaiting(int fd) {
    // Past the limit nothing is kept waiting, but a whole message that is already there (sent
    // to an app that was stopped or busy, by a launch that may have gone since) is taken at once:
    // what a launch has sent reaches the app when it goes on. Anything less is turned away.
    const auto closeConnection = qScopeGuard([fd] { ::close(fd); });
    QByteArray data(messageLimit + 1, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < data.size()) {
        const ssize_t count = ::recv(fd, data.data() + got, size_t(data.size() - got), MSG_DONTWAIT);
        if (count > 0) {
            got += count;
        } else if (count == 0 || errno != EINTR) {
            break;
        }
    }
    data.truncate(got);
    if (got > messageLimit || !complete(data)) {
        qCWarning(instanceLog, "too many launches at once; one was turned away");
        sayBusy(fd);
        return;
    }
    Q_EMIT received(decode(data));
    const QByteArray& word = acknowledgement;
    static_cast<void>(::send(fd, word.constData(), size_t(word.size()), MSG_NOSIGNAL | MSG_DONTWAIT));
}

void SingleInstance::turnAway(const std::shared_ptr<Peer>& peer, const char* why) {
    if (why != nullptr) {
        qCWarning(instanceLog, "%s", why);
    }
    peer->done = true;
    m_buffered -= peer->data.size();
    peer->data = QByteArray();
    // Always a word before the close: a launch takes a silent close as an older app having
    // taken its arguments. Straight to the descriptor: abort() drops what Qt still holds to write.
    if (peer->socket->socketDescriptor() >= 0) {
        sayBusy(int(peer->socket->socketDescriptor()));
    }
    peer->socket->abort();
    peer->socket->deleteLater();
}

void SingleInstance::serve(qintptr descriptor) {
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(descriptor, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
        ::close(int(descriptor));
        delete socket;
        return;
    }
    auto peer = std::make_shared<Peer>();
    peer->socket = socket;
    m_peers.emplace(socket, peer);
    connect(socket, &QObject::destroyed, this, [this, socket, peer] {
        m_peers.erase(socket);
        m_buffered -= peer->data.size();
    });
    // Reads what has arrived; a whole message is handed on at once, answered and the connection
    // closed.
    const auto take = [this, peer] {
        if (peer->done) {
            return;
        }
        const QByteArray chunk = peer->socket->read(messageLimit + 1 - peer->data.size());
        peer->data.append(chunk);
        m_buffered += chunk.size();
        if (peer->data.size() > messageLimit) {
            turnAway(peer, "a launch sent more than its arguments; ignored");
        } else if (m_buffered > maximumBufferedBytes) {
            turnAway(peer, "launches sent too much at once; one was ignored");
        } else if (complete(peer->data)) {
            peer->done = true;
            Q_EMIT received(decode(peer->data));
            if (peer->socket->state() == QLocalSocket::ConnectedState) {
                peer->socket->write(acknowledgement);
                peer->socket->disconnectFromServer();
            }
        }
    };
    // Qt reads no further ahead than one message.
    socket->setReadBufferSize(messageLimit + 1);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, peer] {
        if (!peer->done) {
            turnAway(peer, "a launch took too long to send its arguments; ignored");
        }
    });
    timer->start(peerTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, this, take);
    connect(socket, &QLocalSocket::disconnected, this, [peer, take] {
        peer->socket->deleteLater();
        // What the peer sent before it went (it may have stopped waiting for the answer).
        const bool wasServed = peer->done;
        take();
        if (!wasServed && !peer->done && !peer->data.isEmpty()) {
            qCWarning(instanceLog, "a launch ended before sending all its arguments; ignored");
        }
    });
    // What arrived before the socket was taken over.
    if (socket->bytesAvailable() > 0) {
        take();
    }
}

} // namespace veltrune
