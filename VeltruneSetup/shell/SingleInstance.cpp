#include "VeltruneSetup/shell/SingleInstance.h"

#include "platform/DesktopTerminalLauncher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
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
#include <sys/un.h>
#include <unistd.h>

namespace veltrune {

Q_LOGGING_CATEGORY(instanceLog, "veltrune.instance")

namespace {

// Room for the most a peer may send, with its separators and end; more ends the connection.
constexpr qsizetype messageLimit = SingleInstance::maximumArguments * (SingleInstance::maximumArgumentBytes + 1) + 1;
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

// Whether something listens on the socket at `path`: a connection is made or its queue is full.
// A file left by an app that has ended refuses.
bool socketAnswers(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address {};
    if (name.isEmpty() || size_t(name.size()) >= sizeof address.sun_path) {
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    const int error = errno;
    ::close(fd);
    return result == 0 || error == EAGAIN || error == EINPROGRESS;
}

QString defaultFolder() {
    const QString base = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("veltrune"));
}

} // namespace

const QByteArray SingleInstance::acknowledgement = QByteArrayLiteral("ok\n");

SingleInstance::SingleInstance(FolderProvider folder, PeerCheck peerCheck, QObject* parent)
    : QObject(parent), m_peerCheck(std::move(peerCheck)) {
    if (!m_peerCheck) {
        m_peerCheck = &SingleInstance::sameUser;
    }
    if (!folder) {
        m_folder = defaultFolder();
        folder = [] { return DesktopTerminalLauncher().privateFolder(); };
    }
    try {
        m_folder = folder();
        m_path = QDir(m_folder).filePath(QStringLiteral("app.sock"));
    } catch (const std::exception& error) {
        m_problem = QString::fromLocal8Bit(error.what());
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
    message += messageEnd;
    return message;
}

QStringList SingleInstance::decode(const QByteArray& message) {
    QStringList arguments;
    qsizetype start = 0;
    qsizetype last = message.indexOf(messageEnd);
    if (last < 0) {
        last = message.size();
    }
    while (start < last) {
        const qsizetype end = message.indexOf('\0', start);
        if (end < 0 || end > last) {
            // A last argument without its end was cut off: not taken.
            break;
        }
        arguments.append(QString::fromUtf8(message.mid(start, end - start)));
        start = end + 1;
    }
    return limited(arguments);
}

bool SingleInstance::complete(const QByteArray& received) {
    return received.contains(messageEnd);
}

SingleInstance::Answer SingleInstance::answer(const QByteArray& received) {
    if (received == acknowledgement) {
        return Answer::taken;
    }
    return acknowledgement.startsWith(received) ? Answer::incomplete : Answer::wrong;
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
    const auto unavailable = [this](const QString& why) {
        m_problem = why;
        qCWarning(instanceLog, "no single-instance lock: %s", qPrintable(why));
        return Claim::unavailable;
    };
    // The lock is the private folder itself, opened without following a link and checked on
    // the open descriptor: nothing planted in it or beside it can take the lock's place.
    const QByteArray path = QFile::encodeName(m_folder);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        return unavailable(QStringLiteral("The private folder cannot be opened: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    struct stat info {};
    QString unsafe;
    if (::fstat(fd, &info) != 0 || !S_ISDIR(info.st_mode)) {
        unsafe = QStringLiteral("The private folder is not a folder");
    } else if (info.st_uid != ::geteuid()) {
        unsafe = QStringLiteral("The private folder belongs to another user");
    } else if ((info.st_mode & 077) != 0) {
        unsafe = QStringLiteral("The private folder is open to other users");
    }
    if (!unsafe.isEmpty()) {
        ::close(fd);
        return unavailable(unsafe);
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            return Claim::taken;
        }
        return unavailable(QStringLiteral("The private folder cannot be locked: %1")
                               .arg(QString::fromLocal8Bit(std::strerror(error))));
    }
    // Something answers on the socket without holding the lock: it runs, this launch hands
    // over to it.
    if (socketAnswers(m_path)) {
        qCWarning(instanceLog, "an app answers on the socket without the lock; handing over to it");
        ::close(fd);
        return Claim::taken;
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
    // Taken only when the app says so; a connection closed without its answer was turned away.
    QElapsedTimer waited;
    waited.start();
    QByteArray received;
    for (;;) {
        received += socket.read(acknowledgement.size() - received.size());
        switch (answer(received)) {
        case Answer::taken:
            socket.disconnectFromServer();
            return true;
        case Answer::wrong:
            return false;
        case Answer::incomplete:
            break;
        }
        const qint64 left = timeoutMs - waited.elapsed();
        if (left <= 0 || socket.state() != QLocalSocket::ConnectedState || !socket.waitForReadyRead(int(left))) {
            if (socket.bytesAvailable() == 0) {
                return false;
            }
        }
    }
}

bool SingleInstance::handOver(const QStringList& arguments, int budgetMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const qint64 left = budgetMs - elapsed.elapsed();
        if (forwardToRunning(arguments, int(qMax(qint64(1), left)))) {
            return true;
        }
        // The holder has its lock but is not listening yet, or it turned this launch away:
        // again shortly.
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
    // holder that has ended. One that answers is left alone, whoever answers on it.
    if (socketAnswers(m_path)) {
        qCWarning(instanceLog, "cannot listen for later launches: an app answers on the socket");
        return false;
    }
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
        bool done = false;
    };
    auto pending = std::make_shared<Pending>();
    ++m_open;
    connect(socket, &QObject::destroyed, this, [this, pending] {
        --m_open;
        m_buffered -= pending->data.size();
    });
    const auto drop = [this, socket, pending](const char* why) {
        qCWarning(instanceLog, "%s", why);
        pending->done = true;
        m_buffered -= pending->data.size();
        pending->data = QByteArray();
        socket->abort();
        socket->deleteLater();
    };
    // Reads what has arrived; a whole message is taken at once, answered and the connection
    // closed.
    const auto take = [this, socket, pending, drop] {
        const QByteArray chunk = socket->read(messageLimit + 1 - pending->data.size());
        pending->data.append(chunk);
        m_buffered += chunk.size();
        if (pending->data.size() > messageLimit) {
            drop("a launch sent more than its arguments; ignored");
        } else if (m_buffered > maximumBufferedBytes) {
            drop("launches sent too much at once; one was ignored");
        } else if (complete(pending->data)) {
            pending->done = true;
            Q_EMIT received(decode(pending->data));
            if (socket->state() == QLocalSocket::ConnectedState) {
                socket->write(acknowledgement);
                socket->disconnectFromServer();
            }
        }
    };
    // Qt reads no further ahead than one message.
    socket->setReadBufferSize(messageLimit + 1);
    auto* timer = new QTimer(socket);
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, socket, [drop, pending] {
        if (!pending->done) {
            drop("a launch took too long to send its arguments; ignored");
        }
    });
    timer->start(peerTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, socket, [pending, take] {
        if (!pending->done) {
            take();
        }
    });
    connect(socket, &QLocalSocket::disconnected, this, [socket, pending, take] {
        socket->deleteLater();
        // What the peer sent before it went (it may have stopped waiting for the answer).
        if (!pending->done) {
            take();
        }
        if (!pending->done && !pending->data.isEmpty()) {
            qCWarning(instanceLog, "a launch ended before sending all its arguments; ignored");
        }
    });
}

} // namespace veltrune
