#include "VeltruneSetup/shell/SingleInstance.h"

#include "platform/DesktopTerminalLauncher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrune {

Q_LOGGING_CATEGORY(instanceLog, "veltrune.instance")

namespace {

// Room for the most a peer may send, with its separators; more ends the connection.
constexpr qsizetype messageLimit = SingleInstance::maximumArguments * (SingleInstance::maximumArgumentBytes + 1);
constexpr int handOverRetryMs = 50;

SingleInstance* s_holder = nullptr;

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

SingleInstance::~SingleInstance() {
    release();
}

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

QString SingleInstance::lockPath() const {
    return m_path.isEmpty() ? QString() : QFileInfo(m_path).dir().filePath(QStringLiteral("app.lock"));
}

SingleInstance* SingleInstance::holderInThisProcess() {
    return s_holder;
}

SingleInstance::Claim SingleInstance::claim() {
    if (m_lock >= 0) {
        return Claim::holder;
    }
    if (m_path.isEmpty()) {
        return Claim::unavailable;
    }
    // The folder is the user's own and closed to others; the lock file in it must be a plain
    // file of the user's (a link in its place is refused, not followed).
    const QByteArray path = QFile::encodeName(lockPath());
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        qCWarning(instanceLog, "no single-instance lock: %s", std::strerror(errno));
        return Claim::unavailable;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
        qCWarning(instanceLog, "no single-instance lock: the lock file is not the user's own");
        ::close(fd);
        return Claim::unavailable;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return Claim::taken;
        }
        qCWarning(instanceLog, "no single-instance lock: %s", std::strerror(error));
        return Claim::unavailable;
    }
    m_lock = fd;
    s_holder = this;
    return Claim::holder;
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

bool SingleInstance::handOver(const QStringList& arguments, int budgetMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const qint64 left = budgetMs - elapsed.elapsed();
        if (forwardToRunning(arguments, int(qBound(qint64(1), left, qint64(2000))))) {
            return true;
        }
        // The holder has its lock but is not listening yet, or its socket is full: again shortly.
        if (elapsed.elapsed() + handOverRetryMs > budgetMs) {
            return false;
        }
        QThread::msleep(handOverRetryMs);
    }
}

bool SingleInstance::listen() {
    if (m_server) {
        return true;
    }
    if (claim() != Claim::holder) {
        return false;
    }
    // Only the holder of the lock gets here: a socket file already there belongs to an earlier
    // holder that has ended.
    QLocalServer::removeServer(m_path);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(maximumConnections);
    if (!m_server->listen(m_path)) {
        qCWarning(instanceLog, "cannot listen for later launches: %s", qPrintable(m_server->errorString()));
        m_server.reset();
        return false;
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::release() {
    // The server goes first, and its socket file with it, while the lock is still held.
    m_server.reset();
    if (m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
    }
    if (s_holder == this) {
        s_holder = nullptr;
    }
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_open >= maximumConnections) {
            qCWarning(instanceLog, "too many launches at once; one was turned away");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        if (!m_peerCheck(socket->socketDescriptor())) {
            qCWarning(instanceLog, "a launch of another user was refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstance::serve(QLocalSocket* socket) {
    // What one peer has sent; its bytes count towards the shared budget until it goes.
    struct Pending {
        QByteArray data;
        bool dropped = false;
    };
    auto pending = std::make_shared<Pending>();
    ++m_open;
    connect(socket, &QObject::destroyed, this, [this, pending] {
        --m_open;
        m_buffered -= pending->data.size();
    });
    const auto drop = [this, socket, pending](const char* why) {
        qCWarning(instanceLog, "%s", why);
        pending->dropped = true;
        m_buffered -= pending->data.size();
        pending->data = QByteArray();
        socket->abort();
        socket->deleteLater();
    };
    // Qt reads no further ahead than one message.
    socket->setReadBufferSize(messageLimit + 1);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [drop] { drop("a launch took too long to send its arguments; ignored"); });
    timer->start(peerTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket, pending, drop] {
        if (pending->dropped) {
            return;
        }
        const QByteArray chunk = socket->read(messageLimit + 1 - pending->data.size());
        pending->data.append(chunk);
        m_buffered += chunk.size();
        if (pending->data.size() > messageLimit) {
            drop("a launch sent more than its arguments; ignored");
        } else if (m_buffered > maximumBufferedBytes) {
            drop("launches sent too much at once; one was ignored");
        }
    });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket, pending] {
        socket->deleteLater();
        if (pending->dropped) {
            return;
        }
        const QByteArray rest = socket->read(qMax<qsizetype>(0, messageLimit - pending->data.size()));
        pending->data.append(rest);
        m_buffered += rest.size();
        Q_EMIT received(decode(pending->data));
    });
}

} // namespace veltrune
