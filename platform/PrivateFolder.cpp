#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace veltrune {

Q_LOGGING_CATEGORY(privateFolderLog, "veltrune.private-folder")

namespace {

const QString folderName = QStringLiteral("veltrune");

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

[[noreturn]] void fail(PrivateFolderProblem::Fault fault, const QString& path, const QString& fallbackReason,
                       const QString& detail = {}, uid_t owner = 0) {
    PrivateFolderProblem problem;
    problem.fault = fault;
    problem.path = path;
    problem.owner = owner;
    problem.detail = detail;
    problem.fallbackReason = fallbackReason;
    throw PrivateFolderError(problem);
}

// Whether a socket named in `folder` with up to `socketNameRoom` bytes fits a socket address.
bool roomForSocket(const QString& folder) {
    return QFile::encodeName(folder).size() + 1 + PrivateFolder::socketNameRoom < qsizetype(sizeof(sockaddr_un::sun_path));
}

// Throws with what stands at `name` in `parent` when it is no folder of `owner`'s: read without
// opening it, so that a folder the user cannot open is still named with its owner.
void failUnlessOwnFolder(int parent, const QByteArray& name, uid_t owner, const QString& path,
                         const QString& fallbackReason) {
    struct stat info {};
    if (::fstatat(parent, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return;
    }
    if (S_ISLNK(info.st_mode)) {
        fail(PrivateFolderProblem::Fault::link, path, fallbackReason, {}, info.st_uid);
    }
    if (!S_ISDIR(info.st_mode)) {
        fail(PrivateFolderProblem::Fault::notFolder, path, fallbackReason, {}, info.st_uid);
    }
    if (info.st_uid != owner) {
        fail(PrivateFolderProblem::Fault::otherOwner, path, fallbackReason, {}, info.st_uid);
    }
}

// Opens `name` in `parent` as a folder of `owner`'s, making it when missing; never follows a
// link. Throws with what stands there instead.
int openFolderIn(int parent, const QString& name, uid_t owner, const QString& path, const QString& fallbackReason) {
    const QByteArray encoded = QFile::encodeName(name);
    if (::mkdirat(parent, encoded.constData(), 0700) != 0 && errno != EEXIST) {
        fail(PrivateFolderProblem::Fault::unusable, path, fallbackReason, systemError(errno));
    }
    failUnlessOwnFolder(parent, encoded, owner, path, fallbackReason);
    const int fd = ::openat(parent, encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        return fd;
    }
    const int error = errno;
    // Swapped since it was looked at.
    failUnlessOwnFolder(parent, encoded, owner, path, fallbackReason);
    fail(PrivateFolderProblem::Fault::unusable, path, fallbackReason, systemError(error));
}

QString userName(uid_t uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_name != nullptr && found->pw_name[0] != '\0') {
        return QString::fromLocal8Bit(found->pw_name);
    }
    return QString::number(uid);
}

} // namespace

QString PrivateFolderProblem::sentence() const {
    const QString whose = owner != ::geteuid() ? QStringLiteral(" It belongs to another user (%1).").arg(userName(owner))
                                               : QString();
    switch (fault) {
    case Fault::link:
        return QStringLiteral("%1 is a symbolic link, not a folder.").arg(path) + whose;
    case Fault::notFolder:
        return QStringLiteral("%1 is not a folder.").arg(path) + whose;
    case Fault::otherOwner:
        return QStringLiteral("%1 belongs to another user (%2).").arg(path, userName(owner));
    case Fault::openToOthers:
        return QStringLiteral("%1 can be opened by other users.").arg(path);
    case Fault::tooLong:
        return QStringLiteral("The path %1 is too long to hold a socket.").arg(path);
    case Fault::unusable:
        break;
    }
    return QStringLiteral("%1 can't be used: %2.").arg(path, detail);
}

PrivateFolderError::PrivateFolderError(PrivateFolderProblem problem)
    : std::runtime_error(problem.sentence().toStdString()), m_problem(std::move(problem)) {}

PrivateFolder::Opened::~Opened() {
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

PrivateFolder::Opened::Opened(Opened&& other) noexcept : m_fd(other.m_fd), m_path(std::move(other.m_path)) {
    other.m_fd = -1;
}

PrivateFolder::Opened& PrivateFolder::Opened::operator=(Opened&& other) noexcept {
    if (this != &other) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        other.m_fd = -1;
    }
    return *this;
}

int PrivateFolder::Opened::release() {
    const int fd = m_fd;
    m_fd = -1;
    return fd;
}

uid_t PrivateFolder::owner() const {
    return m_places.owner.value_or(::geteuid());
}

QString PrivateFolder::runtimeDirectory() const {
    return m_places.runtimeDirectory.value_or(qEnvironmentVariable("XDG_RUNTIME_DIR"));
}

QString PrivateFolder::fallbackBase() const {
    QString temporary = m_places.temporaryDirectory.value_or(QDir::tempPath());
    if (temporary.isEmpty() || !QDir::isAbsolutePath(temporary)) {
        temporary = QStringLiteral("/tmp");
    }
    return QDir(temporary).filePath(QStringLiteral("runtime-") + userName(owner()));
}

namespace {

// Makes the missing $XDG_RUNTIME_DIR as Qt makes it: mode 0700, only where its parent lets this
// user, never through a link in its place. Its descriptor; -1 when it can't be had so.
int makeRuntimeDirectory(const QString& base) {
    const QFileInfo where(QDir::cleanPath(base));
    const QByteArray leaf = QFile::encodeName(where.fileName());
    if (leaf.isEmpty()) {
        return -1;
    }
    const int parent = ::open(QFile::encodeName(where.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) {
        return -1;
    }
    const bool made = ::mkdirat(parent, leaf.constData(), 0700) == 0;
    const int fd = ::openat(parent, leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    ::close(parent);
    if (made && fd >= 0) {
        // Whatever the umask took away.
        ::fchmod(fd, 0700);
        qCInfo(privateFolderLog, "made the missing runtime folder %s", QFile::encodeName(base).constData());
    }
    return fd;
}

// $XDG_RUNTIME_DIR opened when it can hold the folder; -1 with the reason when it cannot.
int openRuntimeDirectory(const QString& base, uid_t owner, QString* reason) {
    if (base.isEmpty()) {
        *reason = QStringLiteral("XDG_RUNTIME_DIR is not set");
        return -1;
    }
    if (!QDir::isAbsolutePath(base)) {
        *reason = QStringLiteral("XDG_RUNTIME_DIR is not an absolute path");
        return -1;
    }
    const QByteArray name = QFile::encodeName(base);
    int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // Missing, it is made (the app's start-up would make it anyway, and every launch must
        // choose alike before and after), then checked like any other.
        fd = makeRuntimeDirectory(base);
        if (fd < 0) {
            fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
    }
    if (fd < 0) {
        *reason = QStringLiteral("XDG_RUNTIME_DIR (%1) can't be opened: %2").arg(base, systemError(errno));
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        *reason = QStringLiteral("XDG_RUNTIME_DIR (%1) can't be read: %2").arg(base, systemError(errno));
    } else if (info.st_uid != owner) {
        *reason = QStringLiteral("XDG_RUNTIME_DIR (%1) belongs to another user").arg(base);
    } else if ((info.st_mode & 077) != 0) {
        *reason = QStringLiteral("XDG_RUNTIME_DIR (%1) is open to other users").arg(base);
    } else if (!roomForSocket(QDir(base).filePath(folderName))) {
        *reason = QStringLiteral("XDG_RUNTIME_DIR (%1) is too long to hold a socket").arg(base);
    } else {
        return fd;
    }
    ::close(fd);
    return -1;
}

} // namespace

QString PrivateFolder::runtimeDirectoryUnusable() const {
    QString reason;
    const int fd = openRuntimeDirectory(runtimeDirectory(), owner(), &reason);
    if (fd >= 0) {
        ::close(fd);
    }
    return reason;
}

QString PrivateFolder::path() const {
    if (runtimeDirectoryUnusable().isEmpty()) {
        return QDir(runtimeDirectory()).filePath(folderName);
    }
    return QDir(fallbackBase()).filePath(folderName);
}

PrivateFolder::Opened PrivateFolder::open() const {
    const uid_t who = owner();
    QString reason;
    QString base = runtimeDirectory();
    Opened baseFolder(openRuntimeDirectory(base, who, &reason), base);
    if (baseFolder.fd() < 0) {
        // Qt's convention: "runtime-<user>" in the temporary folder, private like the real one.
        base = fallbackBase();
        const QString temporary = QFileInfo(base).path();
        if (!roomForSocket(QDir(base).filePath(folderName))) {
            fail(PrivateFolderProblem::Fault::tooLong, QDir(base).filePath(folderName), reason);
        }
        const Opened temporaryFolder(
            ::open(QFile::encodeName(temporary).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), temporary);
        if (temporaryFolder.fd() < 0) {
            const int error = errno;
            // Another user's folder that can't be opened: whose it is says more than the error.
            struct stat info {};
            if (::stat(QFile::encodeName(temporary).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
                info.st_uid != who) {
                fail(PrivateFolderProblem::Fault::otherOwner, temporary, reason, {}, info.st_uid);
            }
            fail(PrivateFolderProblem::Fault::unusable, temporary, reason, systemError(error));
        }
        baseFolder =
            Opened(openFolderIn(temporaryFolder.fd(), QFileInfo(base).fileName(), who, base, reason), base);
        struct stat info {};
        if (::fstat(baseFolder.fd(), &info) != 0) {
            fail(PrivateFolderProblem::Fault::unusable, base, reason, systemError(errno));
        }
        if (info.st_uid != who) {
            fail(PrivateFolderProblem::Fault::otherOwner, base, reason, {}, info.st_uid);
        }
        if ((info.st_mode & 077) != 0) {
            fail(PrivateFolderProblem::Fault::openToOthers, base, reason);
        }
    }

    const QString path = QDir(base).filePath(folderName);
    Opened folder(openFolderIn(baseFolder.fd(), folderName, who, path, reason), path);
    struct stat info {};
    if (::fstat(folder.fd(), &info) != 0) {
        fail(PrivateFolderProblem::Fault::unusable, path, reason, systemError(errno));
    }
    if (info.st_uid != who) {
        fail(PrivateFolderProblem::Fault::otherOwner, path, reason, {}, info.st_uid);
    }
    if ((info.st_mode & 077) != 0) {
        // The user's own folder inside a private one: nobody else can reach into it, so it is
        // closed rather than refused, and every launch goes on using this same folder.
        qCWarning(privateFolderLog, "%s was open to other users; it is private again", qPrintable(path));
        if (::fchmod(folder.fd(), 0700) != 0) {
            fail(PrivateFolderProblem::Fault::openToOthers, path, reason);
        }
    }
    return folder;
}

} // namespace veltrune
