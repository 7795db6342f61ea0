/*
 * Supplies the mail launcher in use and the desktop implementation behind it. mailHandler asks
 * xdg-mime for the mailto handler through a QCoro-awaited process, so the event loop keeps running
 * while it waits. It keeps the first line of the answer only when handlerFromQuery accepts it and
 * launchFor finds a way to start it. open later rebuilds that launch from the same stored programs
 * and passes it to the injected starter. Because the programs and the starter are fixed at
 * construction, tests can pass fake paths and a recording starter.
 */
#include "VeltruneSetup/wizard/DesktopMailAppLauncher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <QCoroProcess>

#include <memory>

namespace veltrune {

namespace {

// Set by install and read by current on each call; it is not owned here, so an installed launcher
// must outlive its use.
MailAppLauncher* installed = nullptr;

// How long xdg-mime may take to answer.
constexpr int queryTimeoutMs = 5000;

} // namespace

MailAppLauncher& MailAppLauncher::current() {
    if (installed) {
        return *installed;
    }
    // A function-local static built on the first call to current with nothing installed;
    // systemPrograms runs once then, so tools added to PATH later are not seen.
    static DesktopMailAppLauncher desktop;
    return desktop;
}

void MailAppLauncher::install(MailAppLauncher* launcher) {
    installed = launcher;
}

// findExecutable returns an empty string for a missing tool, and mailHandler and launchFor treat
// an empty path as absent.
DesktopMailAppLauncher::Programs DesktopMailAppLauncher::systemPrograms() {
    Programs programs;
    programs.xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    programs.gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    programs.gtkLaunch = QStandardPaths::findExecutable(QStringLiteral("gtk-launch"));
    programs.applicationDirs = QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation);
    return programs;
}

DesktopMailAppLauncher::Starter DesktopMailAppLauncher::detached() {
    return [](const QString& program, const QStringList& arguments) {
        return QProcess::startDetached(program, arguments);
    };
}

DesktopMailAppLauncher::DesktopMailAppLauncher(Programs programs, Starter start)
    : m_programs(std::move(programs)), m_start(std::move(start)) {}

std::optional<QString> DesktopMailAppLauncher::handlerFromQuery(const QByteArray& output) {
    const qsizetype end = output.indexOf('\n');
    const QString line = QString::fromUtf8(end < 0 ? output : output.left(end)).trimmed();
    static const QRegularExpression plainId(QStringLiteral("\\A[A-Za-z0-9_+][A-Za-z0-9._+-]*\\.desktop\\z"));
    if (line.size() > 255 || !plainId.match(line).hasMatch()) {
        return std::nullopt;
    }
    return line;
}

std::optional<DesktopMailAppLauncher::Launch> DesktopMailAppLauncher::launchFor(const QString& handler,
                                                                                const Programs& programs) {
    // Round-trips the id through handlerFromQuery: " a.desktop" comes back as "a.desktop", which
    // differs, so anything with whitespace, a slash or a newline is refused before it is joined to
    // a folder or passed as an argument.
    if (handlerFromQuery(handler.toUtf8()) != handler) {
        return std::nullopt;
    }
    if (!programs.gio.isEmpty()) {
        // The first folder in the list's order that holds the entry file wins.
        for (const QString& dir : programs.applicationDirs) {
            const QString path = QDir(dir).absoluteFilePath(handler);
            if (QFileInfo(path).isFile()) {
                return Launch{programs.gio, {QStringLiteral("launch"), path}};
            }
        }
    }
    // gtk-launch takes the id, not a path, so it is used even when no folder holds the file.
    if (!programs.gtkLaunch.isEmpty()) {
        return Launch{programs.gtkLaunch, {handler}};
    }
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> DesktopMailAppLauncher::mailHandler() {
    const Programs programs = m_programs;
    if (programs.xdgMime.isEmpty()) {
        co_return std::nullopt;
    }
    // Owned by the coroutine frame, so every co_return below deletes the process.
    auto process = std::make_unique<QProcess>();
    process->setProgram(programs.xdgMime);
    process->setArguments(
        {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    // With standard input at the null device, xdg-mime reads end-of-file instead of waiting on
    // input.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    auto wrapped = qCoro(*process);
    const bool started = co_await wrapped.start();
    if (!started) {
        co_return std::nullopt;
    }
    const bool finished = co_await wrapped.waitForFinished(std::chrono::milliseconds(queryTimeoutMs));
    if (!finished) {
        // After a 5000 ms timeout the process is killed and given up to a second to end before the
        // unique_ptr destroys it.
        process->kill();
        process->waitForFinished(1000);
        co_return std::nullopt;
    }
    // A crash or a non-zero exit counts as no handler, even if something was printed.
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0) {
        co_return std::nullopt;
    }
    const std::optional<QString> handler = handlerFromQuery(process->readAllStandardOutput());
    // A handler that nothing here can start is reported as none.
    if (!handler || !launchFor(*handler, programs)) {
        co_return std::nullopt;
    }
    co_return handler;
}

bool DesktopMailAppLauncher::open(const QString& handler) {
    const std::optional<Launch> launch = launchFor(handler, m_programs);
    // open repeats launchFor, so a handler string from any caller is checked again; false both
    // when it is refused and when the starter fails.
    return launch && m_start(launch->program, launch->arguments);
}

} // namespace veltrune
