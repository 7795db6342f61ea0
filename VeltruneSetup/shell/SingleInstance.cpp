#include "VeltruneSetup/shell/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace veltrune {

Q_LOGGING_CATEGORY(instanceLog, "veltrune.instance")

namespace {

constexpr int handOverRetryMs = 50;
constexpr int listenBacklog = 50;
// How often the folder is looked at when it cannot be watched.
constexpr int folderCheckMs = 2000;
constexpr char socketName[] = "app.sock";

SingleInstance* s_holder = nullptr;

// The address of the socket at `path`; false when the path does not fit one.
bool addressOf(const QString& path, sockaddr_un* address) {
    const QByteArray name = QFile::encodeName(path);
    *address = sockaddr_un{};
    if (name.isEmpty() || size_t(name.size()) >= sizeof address->sun_path) {
        return false;
    }
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path, name.constData(), size_t(name.size()));
    return true;
}

// A non-blocking connection to the socket at `path`; -1 with errno when none was made (EAGAIN:
// its queue is full).
int connectTo(const QString& path) {
    sockaddr_un address;
    if (!addressOf(path, &address)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

// Whether something listens on the socket at `path`: a connection is made or its queue is full.
// A file left by an app that has ended refuses.
bool socketAnswers(const QString& path) {
    const int fd = connectTo(path);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EAGAIN;
}

// Waits until `fd` is ready for `events`; false once `deadline` has passed.
bool waitFor(int fd, short events, const QDeadlineTimer& deadline) {
    for (;;) {
        pollfd entry {fd, events, 0};
        const int result = ::poll(&entry, 1, int(qBound(qint64(0), deadline.remainingTime(), qint64(INT_MAX))));
        if (result > 0) {
            return true;
        }
        if (result == 0) {
            return false;
        }
        if (errno != EINTR) {
            // The next call on the socket reports what is wrong.
            return true;
        }
    }
}

bool sameFile(const struct stat& one, dev_t device, ino_t inode) {
    return one.st_dev == device && one.st_ino == inode;
}

} // namespace

SingleInstance::SingleInstance(PrivateFolder folder, PeerCheck peerCheck, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)), m_peerCheck(std::move(peerCheck)) {
    if (!m_peerCheck) {
        m_peerCheck = &SingleInstance::sameUser;
    }
    m_folderPath = m_folder.path();
    m_path = QDir(m_folderPath).filePath(QLatin1String(socketName));
}

SingleInstance::~SingleInstance() {
    release();
    dropPeers();
}

SingleInstance* SingleInstance::holderInThisProcess() {
    return s_holder;
}

SingleInstance::Claim SingleInstance::claim() {
    if (m_lock >= 0) {
        return Claim::holder;
    }
    const auto unavailable = [this](const PrivateFolderProblem& problem) {
        m_problem = problem;
        qCWarning(instanceLog, "no single-instance lock: %s", qPrintable(problem.sentence()));
        return Claim::unavailable;
    };
    // The lock is the private folder itself, on the descriptor that was checked: nothing
    // planted in it or beside it can take the lock's place.
    std::optional<PrivateFolder::Opened> folder;
    try {
        folder.emplace(m_folder.open());
    } catch (const PrivateFolderError& error) {
        m_folderPath = error.problem().path;
        return unavailable(error.problem());
    }
    m_folderPath = folder->path();
    m_path = QDir(m_folderPath).filePath(QLatin1String(socketName));
    m_problem.reset();
    if (::flock(folder->fd(), LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EWOULDBLOCK) {
            return Claim::taken;
        }
        PrivateFolderProblem problem;
        problem.path = m_folderPath;
        problem.detail = QStringLiteral("it can't be locked (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
        problem.fallbackReason = m_folder.runtimeDirectoryUnusable();
        return unavailable(problem);
    }
    // Something answers on the socket without holding the lock: it runs, this launch hands
    // over to it.
    if (socketAnswers(m_path)) {
        qCWarning(instanceLog, "an app answers on the socket without the lock; handing over to it");
        return Claim::taken;
    }
    m_lock = folder->release();
    s_holder = this;
    return Claim::holder;
}

SingleInstance::Attempt SingleInstance::forwardToRunning(const QStringList& arguments, int timeoutMs) {
    const QDeadlineTimer deadline(qMax(timeoutMs, 1));
    const int fd = connectTo(m_path);
    if (fd < 0) {
        // A full queue: the app is there but busy.
        return errno == EAGAIN ? Attempt::turnedAway : Attempt::unreachable;
    }
    const auto closeConnection = qScopeGuard([fd] { ::close(fd); });
    if (!sameUser(fd)) {
        qCWarning(instanceLog, "the socket is another user's; nothing was handed to it");
        return Attempt::unreachable;
    }
    const QByteArray message = encode(arguments);
    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t count = ::send(fd, message.constData() + sent, size_t(message.size() - sent), MSG_NOSIGNAL);
        if (count >= 0) {
            sent += count;
        } else if (errno == EAGAIN) {
            if (!waitFor(fd, POLLOUT, deadline)) {
                return Attempt::unanswered;
            }
        } else if (errno != EINTR) {
            // Closed before it had the whole message.
            return Attempt::turnedAway;
        }
    }
    QByteArray received;
    for (;;) {
        char buffer[16];
        const ssize_t count = ::recv(fd, buffer, sizeof buffer, 0);
        if (count > 0) {
            received.append(buffer, count);
            switch (answer(received)) {
            case Answer::taken:
                return Attempt::taken;
            case Answer::busy:
            case Answer::wrong:
                return Attempt::turnedAway;
            case Answer::incomplete:
                continue;
            }
        }
        if (count == 0) {
            // Closed cleanly after the whole message without a word: an app from before the
            // "busy" answer takes a launch's arguments that way. A word cut short is no answer.
            return received.isEmpty() ? Attempt::taken : Attempt::turnedAway;
        }
        if (errno == EAGAIN) {
            if (!waitFor(fd, POLLIN, deadline)) {
                return Attempt::unanswered;
            }
        } else if (errno != EINTR) {
            // Reset: closed with the message unread.
            return Attempt::turnedAway;
        }
    }
}

SingleInstance::HandOver SingleInstance::handOver(const QStringList& arguments, int budgetMs) {
    QElapsedTimer elapsed;
    elapsed.start();
    for (;;) {
        const qint64 left = budgetMs - elapsed.elapsed();
        switch (forwardToRunning(arguments, int(qMax(qint64(1), left)))) {
        case Attempt::taken:
            return HandOver::taken;
        case Attempt::unanswered:
            return HandOver::unanswered;
        case Attempt::turnedAway:
        case Attempt::unreachable:
            break;
        }
        // Nobody took them: the app has quit (its lock is free then), is still starting, or is
        // busy. The lock first, then again shortly.
        if (claim() == Claim::holder) {
            return HandOver::claimed;
        }
        if (elapsed.elapsed() + handOverRetryMs > budgetMs) {
            return HandOver::unanswered;
        }
        QThread::msleep(handOverRetryMs);
    }
}

bool SingleInstance::listen() {
    if (m_listener >= 0) {
        return true;
    }
    if (claim() != Claim::holder) {
        return false;
    }
    // Held, the folder is watched even when listening failed: each look tries again, so that
    // later launches reach this app once it can listen.
    const bool listened = startListening();
    watch();
    return listened;
}

bool SingleInstance::startListening() {
    // Only the holder of the lock gets here. What is found under the socket's name in its
    // folder was left by an earlier holder that has ended; a socket that answers is left alone,
    // whoever answers on it.
    struct stat found {};
    if (::fstatat(m_lock, socketName, &found, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISSOCK(found.st_mode) && socketAnswers(m_path)) {
            qCWarning(instanceLog, "cannot listen for later launches: an app answers on the socket");
            return false;
        }
        if (S_ISDIR(found.st_mode)) {
            // A folder in the socket's place goes when empty, else moves aside whole.
            if (::unlinkat(m_lock, socketName, AT_REMOVEDIR) != 0) {
                const QByteArray aside = QByteArray(socketName) + ".moved-" + QByteArray::number(qint64(::getpid()));
                ::renameat(m_lock, socketName, m_lock, aside.constData());
            }
        } else {
            ::unlinkat(m_lock, socketName, 0);
        }
    }
    sockaddr_un address;
    if (!addressOf(m_path, &address)) {
        qCWarning(instanceLog, "cannot listen for later launches: the socket's path is too long");
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, listenBacklog) != 0) {
        qCWarning(instanceLog, "cannot listen for later launches: %s", std::strerror(errno));
        if (fd >= 0) {
            ::close(fd);
        }
        return false;
    }
    struct stat made {};
    if (::fstatat(m_lock, socketName, &made, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(made.st_mode)) {
        qCWarning(instanceLog, "cannot listen for later launches: the socket is not in the private folder");
        ::close(fd);
        return false;
    }
    ::fchmodat(m_lock, socketName, 0600, 0);
    m_socketDevice = made.st_dev;
    m_socketInode = made.st_ino;
    m_listener = fd;
    m_notifier = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::stopListening() {
    m_notifier.reset();
    if (m_listener < 0) {
        return;
    }
    ::close(m_listener);
    m_listener = -1;
    // Only the socket file this instance made goes, from the folder it holds: one put in its
    // place since, or in a new folder under the same name, is another app's.
    struct stat found {};
    if (::fstatat(m_lock, socketName, &found, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(found, m_socketDevice, m_socketInode)) {
        ::unlinkat(m_lock, socketName, 0);
    }
}

void SingleInstance::release() {
    // Nothing is taken any more: the socket and the lock go first, then the launches being
    // served are told "busy", so that they find the lock free and run the app themselves.
    if (m_watcher && !m_watcher->directories().isEmpty()) {
        m_watcher->removePaths(m_watcher->directories());
    }
    m_poll.reset();
    stopListening();
    if (m_lock >= 0) {
        ::close(m_lock);
        m_lock = -1;
    }
    if (s_holder == this) {
        s_holder = nullptr;
    }
    turnAwayTheServed();
}

void SingleInstance::watch() {
    if (!m_watcher) {
        m_watcher = std::make_unique<QFileSystemWatcher>();
        connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, &SingleInstance::checkFolder);
    }
    bool watched = true;
    for (const QString& path : {m_folderPath, QFileInfo(m_folderPath).path()}) {
        if (!m_watcher->directories().contains(path) && !m_watcher->addPath(path)) {
            watched = false;
        }
    }
    // Kept in the temporary folder while $XDG_RUNTIME_DIR is set: that one may become usable
    // (made again at a login, made private again), and later launches then look there. It is
    // watched where it can be, and looked at now and then, so that this app moves there first.
    const QString runtime = m_folder.runtimeDirectory();
    const bool awayFromRuntime = QDir::isAbsolutePath(runtime) &&
                                 m_folderPath != QDir(runtime).filePath(QFileInfo(m_folderPath).fileName());
    if (awayFromRuntime) {
        // The runtime folder, or the nearest folder above it that is there (where it is made).
        QString path = runtime;
        while (!QFileInfo(path).isDir() && path != QFileInfo(path).path()) {
            path = QFileInfo(path).path();
        }
        for (const QString& place : {path, QFileInfo(path).path()}) {
            if (!m_watcher->directories().contains(place)) {
                m_watcher->addPath(place);
            }
        }
    }
    // Without a watch (no inotify left), or not listening yet, a look now and then.
    if (!watched || m_listener < 0 || awayFromRuntime) {
        lookNowAndThen();
    }
}

void SingleInstance::lookNowAndThen() {
    if (!m_poll) {
        m_poll = std::make_unique<QTimer>();
        connect(m_poll.get(), &QTimer::timeout, this, &SingleInstance::checkFolder);
        m_poll->start(folderCheckMs);
    }
}

void SingleInstance::checkFolder() {
    if (m_lock < 0) {
        return;
    }
    struct stat held {};
    struct stat found {};
    const bool folderStays = ::fstat(m_lock, &held) == 0 &&
                             ::lstat(QFile::encodeName(m_folderPath).constData(), &found) == 0 &&
                             S_ISDIR(found.st_mode) && sameFile(found, held.st_dev, held.st_ino);
    if (!folderStays) {
        // Removed or moved away under the app: a later launch would make a new one and run.
        // This app claims the fresh folder first and listens there.
        qCWarning(instanceLog, "the private folder was removed or replaced; listening in a fresh one");
        claimFreshFolder();
        watch();
        return;
    }
    if (m_folder.path() != m_folderPath) {
        // Later launches choose another folder now ($XDG_RUNTIME_DIR has become usable): this
        // app claims it first and listens there.
        qCWarning(instanceLog, "the runtime folder can be used now; listening there");
        claimFreshFolder();
        watch();
        return;
    }
    struct stat socket {};
    const bool socketStays = m_listener >= 0 && ::fstatat(m_lock, socketName, &socket, AT_SYMLINK_NOFOLLOW) == 0 &&
                             sameFile(socket, m_socketDevice, m_socketInode);
    if (!socketStays) {
        qCWarning(instanceLog, "the socket was removed or replaced; listening again");
        stopListening();
        startListening();
    }
    watch();
}

void SingleInstance::claimFreshFolder() {
    // The old lock is given up only once the fresh one is held: at no moment does this app hold
    // no claim (were the folder still there after all, no launch could take it meanwhile), and
    // when no fresh one can be had it stays as it was.
    const int old = m_lock;
    const QString oldFolder = m_folderPath;
    const QString oldSocket = m_path;
    m_lock = -1;
    if (claim() != Claim::holder) {
        // Still this app's: it keeps the old lock, folder and watches, and tries again at the
        // next change or look.
        m_lock = old;
        m_folderPath = oldFolder;
        m_path = oldSocket;
        qCWarning(instanceLog, "no fresh private folder could be claimed; trying again later");
        lookNowAndThen();
        return;
    }
    // The socket of the old folder goes with it (when it is still this app's), the old lock last.
    const int fresh = m_lock;
    m_lock = old;
    stopListening();
    ::close(old);
    m_lock = fresh;
    if (m_watcher && !m_watcher->directories().isEmpty()) {
        m_watcher->removePaths(m_watcher->directories());
    }
    if (!startListening()) {
        qCWarning(instanceLog, "cannot listen in the fresh private folder; trying again later");
    }
}

} // namespace veltrune
