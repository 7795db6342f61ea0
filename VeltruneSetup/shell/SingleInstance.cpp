#include "VeltruneSetup/shell/SingleInstance.h"

#include "platform/DesktopTerminalLauncher.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

namespace veltrune {

Q_LOGGING_CATEGORY(instanceLog, "veltrune.instance")

namespace {

// Room for the most a peer may send, with its separators; more ends the connection.
constexpr qsizetype messageLimit = SingleInstance::maximumArguments * (SingleInstance::maximumArgumentBytes + 1);

QStringList limited(const QStringList& arguments) {
    QStringList kept;
    for (const QString& argument : arguments) {
        if (argument.toUtf8().size() > SingleInstance::maximumArgumentBytes || argument.contains(QChar(0))) {
            qCWarning(instanceLog, "an argument longer than 8 KiB was dropped");
            continue;
        }
        if (kept.size() == SingleInstance::maximumArguments) {
            qCWarning(instanceLog, "arguments past the 16th were dropped");
            break;
        }
        kept.append(argument);
    }
    return kept;
}

} // namespace

SingleInstance::SingleInstance(FolderProvider folder, PeerCheck peerCheck, QObject* parent)
    : QObject(parent), m_peerCheck(std::move(peerCheck)) {
    if (!m_peerCheck) {
        m_peerCheck = &SingleInstance::sameUser;
    }
    if (!folder) {
        folder = [] { return DesktopTerminalLauncher().privateFolder(); };
    }
    try {
        m_path = QDir(folder()).filePath(QStringLiteral("app.sock"));
    } catch (const std::exception& error) {
        qCWarning(instanceLog, "no single-instance socket: %s", error.what());
    }
}

SingleInstance::~SingleInstance() = default;

QByteArray SingleInstance::encode(const QStringList& arguments) {
    QByteArray message;
    for (const QString& argument : limited(arguments)) {
        message += argument.toUtf8();
        message += '\0';
    }
    return message;
}

QStringList SingleInstance::decode(const QByteArray& message) {
    QStringList arguments;
    qsizetype start = 0;
    while (start < message.size()) {
        const qsizetype end = message.indexOf('\0', start);
        if (end < 0) {
            // A last argument without its end was cut off: not taken.
            break;
        }
        arguments.append(QString::fromUtf8(message.mid(start, end - start)));
        start = end + 1;
    }
    return limited(arguments);
}

bool SingleInstance::sameUser(qintptr socketDescriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(static_cast<int>(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return false;
    }
    return credentials.uid == ::geteuid();
}

bool SingleInstance::forwardToRunning(const QStringList& arguments, int timeoutMs) {
    if (m_path.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(m_path);
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write(encode(arguments));
    socket.flush();
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(timeoutMs)) {
            return false;
        }
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) {
        socket.waitForDisconnected(timeoutMs);
    }
    return true;
}

bool SingleInstance::listen() {
    if (m_path.isEmpty()) {
        return false;
    }
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_path)) {
        // A socket left by an instance that ended without cleaning up: nothing answered on it.
        QLocalServer::removeServer(m_path);
        if (!m_server->listen(m_path)) {
            qCWarning(instanceLog, "cannot listen for later launches: %s", qPrintable(m_server->errorString()));
            m_server.reset();
            return false;
        }
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!m_peerCheck(socket->socketDescriptor())) {
            qCWarning(instanceLog, "a launch of another user was refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        struct Pending {
            QByteArray data;
            bool dropped = false;
        };
        auto pending = std::make_shared<Pending>();
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, [socket, pending] {
            qCWarning(instanceLog, "a launch took too long to send its arguments; ignored");
            pending->dropped = true;
            socket->abort();
        });
        timer->start(peerTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, socket, [socket, pending] {
            pending->data.append(socket->read(messageLimit + 1 - pending->data.size()));
            if (pending->data.size() > messageLimit) {
                qCWarning(instanceLog, "a launch sent more than its arguments; ignored");
                pending->dropped = true;
                socket->abort();
            }
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, pending] {
            socket->deleteLater();
            if (pending->dropped) {
                return;
            }
            pending->data.append(socket->read(qMax<qsizetype>(0, messageLimit - pending->data.size())));
            Q_EMIT received(decode(pending->data));
        });
    }
}

} // namespace veltrune
