/*
 * Reports how a test's app process was lost, as a test failure carrying a backtrace. The watch
 * hangs off the QProcess as a named child, and `prepare` must run before each start: it gives the
 * app a fresh temporary working folder and lifts the core size limit inside the child. `ended`,
 * connected to `finished`, turns an unplanned end into a report built from the core, and
 * `checkLost` also reports an app that runs but no longer answers on the accessibility bus. The
 * first report stored in `m_lost` silences later ones, and `expectEnd` silences them all.
 */
#include "tests/app/AppWatch.h"

#include "tests/app/AccessibleApp.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

#include <csignal>
#include <cstring>
#include <sys/resource.h>

namespace veltrune::test {

namespace {

// Bound on one gdb run; past it gdb is killed and the report says it did not finish.
constexpr int gdbTimeoutMs = 120000;

// `target` follows the fixed commands: either the program and a core path, or "-p" and a pid.
QString runGdb(const QStringList& target) {
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty()) {
        return QStringLiteral("(no backtrace: gdb is not installed)");
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = {QStringLiteral("-batch"), QStringLiteral("-nx"), QStringLiteral("-ex"),
                             QStringLiteral("set pagination off"), QStringLiteral("-ex"),
                             QStringLiteral("thread apply all bt")};
    arguments += target;
    process.start(gdb, arguments);
    // A hung gdb is killed and waited for briefly, so the QProcess is not destroyed while it still
    // runs.
    if (!process.waitForFinished(gdbTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        return QStringLiteral("(no backtrace: gdb did not finish)");
    }
    // Only what names threads and frames: gdb's loading chatter says nothing of the crash.
    QStringList kept;
    for (const QString& line : QString::fromLocal8Bit(process.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("Thread ")) || line.startsWith(QLatin1Char('#')) ||
            line.startsWith(QLatin1String("Program terminated")) || line.startsWith(QLatin1String("Core was")) ||
            line.startsWith(QLatin1String("    ")) || line.isEmpty()) {
            kept << line;
        }
    }
    // Trimming drops the blank lines at the ends that the empty-line rule kept.
    return kept.join(QLatin1Char('\n')).trimmed();
}

// Empty when the file cannot be read.
QString corePattern() {
    QFile file(QStringLiteral("/proc/sys/kernel/core_pattern"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()).trimmed() : QString();
}

} // namespace

AppWatch& AppWatch::of(QProcess& app) {
    // A child of the process object, so that it goes with it.
    const QString name = QStringLiteral("veltrune-app-watch");
    // The object name makes later calls find the same watch; the cast holds only while nothing
    // else uses that name.
    auto* watch = static_cast<AppWatch*>(app.findChild<QObject*>(name, Qt::FindDirectChildrenOnly));
    if (watch == nullptr) {
        watch = new AppWatch(app);
        watch->setObjectName(name);
    }
    return *watch;
}

AppWatch::AppWatch(QProcess& app) : QObject(&app), m_app(app) {
    connect(&app, &QProcess::finished, this, &AppWatch::ended);
}

void AppWatch::prepare() {
    m_expected = false;
    m_lost.clear();
    // Replacing the pointer deletes the previous folder, and any core in it, unless its
    // auto-remove was turned off.
    m_folder = std::make_unique<QTemporaryDir>();
    if (m_folder->isValid()) {
        m_app.setWorkingDirectory(m_folder->path());
    }
    // The modifier runs in the child before exec, so only the app's limit changes; prepare must
    // therefore come before start.
    m_app.setChildProcessModifier([] {
        // As large a core as the hard limit lets the app leave.
        struct rlimit limit {};
        if (getrlimit(RLIMIT_CORE, &limit) == 0) {
            // Only the soft limit can be raised without privilege, and only up to the hard limit;
            // a hard limit of 0 still leaves no core.
            limit.rlim_cur = limit.rlim_max;
            setrlimit(RLIMIT_CORE, &limit);
        }
    });
}

void AppWatch::ended(int exitCode, QProcess::ExitStatus status) {
    if (m_expected || !m_lost.isEmpty()) {
        return;
    }
    const QString folder = m_folder && m_folder->isValid() ? m_folder->path() : QString();
    const QString report = describeEnd(m_app.program(), exitCode, status, folder);
    // Without gdb the core is the only trace of the crash.
    if (report.contains(QLatin1String("no backtrace: gdb is not installed")) && m_folder) {
        // Keep the core for a look by hand.
        m_folder->setAutoRemove(false);
    }
    fail(report);
}

bool AppWatch::checkLost(AccessibleApp* accessible) {
    if (!m_lost.isEmpty()) {
        return true;
    }
    // A lost app reads as lost on every later call; cheap checks come before the 2000 ms wait on
    // the bus.
    if (m_expected || m_app.state() != QProcess::Running || accessible == nullptr) {
        return false;
    }
    if (accessible->root(2000)) {
        return false;
    }
    // The process may have ended while we looked.
    if (!m_app.waitForFinished(0) && m_app.state() == QProcess::Running) {
        fail(QStringLiteral("the app runs but has left the accessibility bus; every thread of it:\n") +
             backtraceOfRunning(m_app.processId()));
    }
    return !m_lost.isEmpty();
}

void AppWatch::fail(const QString& report) {
    // Stored before qFail, so later checks and `ended` see the app as lost.
    m_lost = report;
    QTest::qFail(qPrintable(report), __FILE__, __LINE__);
}

QString AppWatch::describeEnd(const QString& program, int exitCode, QProcess::ExitStatus status,
                              const QString& coreFolder) {
    if (status == QProcess::NormalExit) {
        return QStringLiteral("the app exited with code %1 while the walk still needed it").arg(exitCode);
    }
    QString report = QStringLiteral("the app ended by signal %1 (%2) while the walk still needed it")
                         .arg(exitCode)
                         .arg(QString::fromLocal8Bit(strsignal(exitCode)));
    QStringList cores;
    if (!coreFolder.isEmpty()) {
        // Sorting by time puts the newest core first.
        for (const QString& name : QDir(coreFolder).entryList({QStringLiteral("core*")}, QDir::Files, QDir::Time)) {
            cores << QDir(coreFolder).filePath(name);
        }
    }
    if (cores.isEmpty()) {
        // A core pattern that pipes to a handler or names another folder explains why no core file
        // is here.
        return report + QStringLiteral("; it left no core in its folder (the kernel's core pattern is \"") +
               corePattern() + QStringLiteral("\")");
    }
    return report + QStringLiteral("; every thread of it, from its core ") + cores.first() + QStringLiteral(":\n") +
           runGdb({program, cores.first()});
}

QString AppWatch::backtraceOfRunning(qint64 processId) {
    return runGdb({QStringLiteral("-p"), QString::number(processId)});
}

} // namespace veltrune::test
