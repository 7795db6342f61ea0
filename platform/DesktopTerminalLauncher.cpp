#include "platform/DesktopTerminalLauncher.h"

#include "platform/PrivateFolder.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrune {

namespace {

[[noreturn]] void fail(const std::string& what) {
    throw TerminalLaunchError(what);
}

[[noreturn]] void failErrno(const std::string& what, int error) {
    fail(what + ": " + std::strerror(error));
}

// Closes the descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int get() const { return m_fd; }
    // Hands the descriptor over: it is no longer closed here.
    int release() {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes now; false when closing reported an error.
    bool close() {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// The private folder, opened and checked on its descriptor, so that what was checked is what
// the script is written into.
int openPrivateFolder(uid_t owner, QString* path) {
    try {
        PrivateFolder::Places places;
        places.owner = owner;
        PrivateFolder::Opened folder = PrivateFolder(places).open();
        if (path != nullptr) {
            *path = folder.path();
        }
        return folder.release();
    } catch (const PrivateFolderError& error) {
        fail(error.what());
    }
}

// One file name in the folder: no separators, no control characters, not hidden.
bool plainFileName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c.category() == QChar::Other_Control) {
            return false;
        }
    }
    return true;
}

// The text as one word of a POSIX shell: in single quotes, where nothing is special but the
// quote itself, which is closed, escaped and reopened.
QByteArray quoted(const QString& text) {
    QByteArray word = "'";
    for (const char c : text.toUtf8()) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    word += '\'';
    return word;
}

// Line breaks and other control characters become spaces.
QString oneLine(const QString& text) {
    QString line = text;
    for (QChar& c : line) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            c = QLatin1Char(' ');
        }
    }
    return line;
}

void writeAll(int fd, const QByteArray& data) {
    qsizetype written = 0;
    while (written < data.size()) {
        const ssize_t count =
            ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            failErrno("The script cannot be written", errno);
        }
        written += count;
    }
}

} // namespace

DesktopTerminalLauncher::DesktopTerminalLauncher() : DesktopTerminalLauncher(Options{}) {}

DesktopTerminalLauncher::DesktopTerminalLauncher(Options options) : m_options(std::move(options)) {
    if (!m_options.findProgram) {
        m_options.findProgram = DesktopPrograms::findOnPath;
    }
    if (!m_options.start) {
        m_options.start = DesktopPrograms::startDetached;
    }
}

uid_t DesktopTerminalLauncher::owner() const {
    return m_options.owner.value_or(::geteuid());
}

QStringList DesktopTerminalLauncher::commandLine(const QString& path) const {
    struct Emulator {
        const char* name;
        // What comes before the program to run: every one of these takes the rest of the
        // argument vector as the program and its arguments.
        const char* runs;
    };
    static constexpr Emulator emulators[] = {
        {"x-terminal-emulator", "-e"},
        {"gnome-terminal", "--"},
        {"konsole", "-e"},
        {"xterm", "-e"},
    };
    for (const Emulator& emulator : emulators) {
        const QString program = m_options.findProgram(QString::fromLatin1(emulator.name));
        if (!program.isEmpty() && QDir::isAbsolutePath(program)) {
            return {program, QString::fromLatin1(emulator.runs), path};
        }
    }
    fail("No terminal emulator was found (x-terminal-emulator, gnome-terminal, konsole or xterm)");
}

QString DesktopTerminalLauncher::privateFolder() const {
    QString path;
    Descriptor folder(openPrivateFolder(owner(), &path));
    return path;
}

QByteArray DesktopTerminalLauncher::scriptText(const TerminalScript& script) {
    QByteArray text = "#!/bin/sh -l\n";
    text += "# " + oneLine(script.title).toUtf8() + '\n';
    text += "printf '%s\\n' " + quoted(script.intro) + '\n';
    QByteArrayList words;
    for (const QString& argument : script.command) {
        words += quoted(argument);
    }
    text += words.join(' ') + '\n';
    text += "echo\n";
    text += "printf '%s\\n' " + quoted(script.closing) + '\n';
    // The window closes when the script ends: wait for the user instead.
    text += "read -r _\n";
    return text;
}

void DesktopTerminalLauncher::launch(const TerminalScript& script) {
    if (!plainFileName(script.fileName)) {
        fail("The script's name is not a plain file name");
    }
    if (script.command.isEmpty() || script.command.constFirst().isEmpty()) {
        fail("There is no command to run");
    }
    for (const QString& argument : script.command) {
        if (argument.contains(QChar(0))) {
            fail("The command holds a NUL character");
        }
    }

    // Before anything is written: without an emulator there is nothing to run it.
    commandLine(QDir(privateFolder()).filePath(script.fileName));
    const QString path = writePrivateFile(script.fileName, scriptText(script));
    openWindow(path);
}

QString DesktopTerminalLauncher::writePrivateFile(const QString& fileName, const QByteArray& content) const {
    if (!plainFileName(fileName)) {
        fail("The file's name is not a plain file name");
    }
    QString folderPath;
    Descriptor folder(openPrivateFolder(owner(), &folderPath));

    // Written beside the file under a fresh name, then renamed over it: the file is replaced
    // whole, and a link planted under either name is never followed.
    const QByteArray finalName = QFile::encodeName(fileName);
    const QByteArray temporaryName = QFile::encodeName(QStringLiteral(".") + fileName + QLatin1Char('.') +
                                                       QUuid::createUuid().toString(QUuid::Id128));
    const int fd = ::openat(folder.get(), temporaryName.constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (fd < 0) {
        failErrno("The file cannot be created", errno);
    }
    try {
        Descriptor file(fd);
        writeAll(file.get(), content);
        // The mode asked for at creation is narrowed by the umask; the owner must run it.
        if (::fchmod(file.get(), 0700) != 0) {
            failErrno("The file's permissions cannot be set", errno);
        }
        if (!file.close()) {
            failErrno("The file cannot be written", errno);
        }
        if (::renameat(folder.get(), temporaryName.constData(), folder.get(), finalName.constData()) != 0) {
            failErrno("The file cannot be put in place", errno);
        }
    } catch (...) {
        ::unlinkat(folder.get(), temporaryName.constData(), 0);
        throw;
    }
    return QDir(folderPath).filePath(fileName);
}

void DesktopTerminalLauncher::openWindow(const QString& path) const {
    const QStringList arguments = commandLine(path);
    if (!m_options.start(arguments.constFirst(), arguments.mid(1))) {
        fail("The terminal emulator could not be started");
    }
}

} // namespace veltrune
