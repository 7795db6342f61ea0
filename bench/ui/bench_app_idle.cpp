// The app idle on its dashboard: processor time over a quiet stretch as a share of one core,
// and its memory there. The app runs as a person starts it (its test build, pointed at the
// scripted hosted service and agent); the benchmark creates the account on the service, signs
// in through the app's own screens and waits for the dashboard before it measures.
//
//   tests/app/with-app-desktop build/bench/ui/bench_app_idle [seconds, default 30]

#include "tests/app/AccessibleApp.h"
#include "tests/app/SimProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QSettings>
#include <QTest>

#include <unistd.h>

#include <cstdio>

using namespace veltrune::test;

namespace {

const QString email = QStringLiteral("idle@example.com");
const QString password = QStringLiteral("idle-benchmark-2026");

int fail(const QString& message) {
    std::fprintf(stderr, "bench_app_idle: %s\n", qPrintable(message));
    return 1;
}

// User and system processor time of a process so far, in clock ticks.
std::optional<qint64> processorTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray line = stat.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) {
        return std::nullopt;
    }
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// One "Name: value kB" line of a /proc file, in KiB.
qint64 kibibytes(const QString& path, const QByteArray& name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(name + ':')) {
            return line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return -1;
}

bool waitFor(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > milliseconds) {
            return false;
        }
        QTest::qWait(100);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        return fail(QStringLiteral("no display: run it under tests/app/with-app-desktop"));
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 30;
    if (!AccessibleApp::initialise()) {
        return fail(QStringLiteral("no accessibility bus"));
    }

    SimProcess sim;
    QString failure;
    if (!sim.start(qEnvironmentVariable("VELTRUNE_HOSTEDSIM", QStringLiteral(VELTRUNE_HOSTEDSIM_PATH)), {},
                   &failure)) {
        return fail(failure);
    }
    // An account with a confirmed address, and a wizard finished on this computer before, so
    // signing in leads straight to the dashboard.
    sim.call("POST", QStringLiteral("/v1/account/register"),
             {{"email", email.toStdString()}, {"password", password.toStdString()}, {"displayName", "Idle"}});
    const SimProcess::Reply mailbox = sim.call("GET", QStringLiteral("/_sim/mailbox"));
    if (!mailbox.body.is_array() || mailbox.body.empty()) {
        return fail(QStringLiteral("the service sent no confirmation"));
    }
    const QString link = QString::fromStdString(mailbox.body.back()["link"].get<std::string>());
    sim.call("POST", QStringLiteral("/v1/account/verify-email"),
             {{"token", link.mid(link.indexOf(QLatin1Char('=')) + 1).toStdString()}});
    const QString configHome = sim.appEnvironment().value(QStringLiteral("XDG_CONFIG_HOME"));
    {
        QSettings settings(configHome + QStringLiteral("/veltrune/settings.ini"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("veltrune.setup.finished"), QByteArray("true"));
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(sim.appEnvironment());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    QProcess appProcess;
    appProcess.setProcessEnvironment(environment);
    appProcess.setProcessChannelMode(QProcess::ForwardedChannels);
    appProcess.start(qEnvironmentVariable("VELTRUNE_APP", QStringLiteral(VELTRUNE_APP_PATH)), {});
    if (!appProcess.waitForStarted(10000)) {
        return fail(QStringLiteral("the app did not start"));
    }
    AccessibleApp accessible(appProcess.processId());
    const QStringList buttons = {QStringLiteral("push button")};
    const QStringList fields = {QStringLiteral("text"), QStringLiteral("entry"),
                                QStringLiteral("password text")};
    const auto signIn = accessible.find(buttons, QStringLiteral("I already have an account"), 30000);
    if (!signIn || !signIn->press()) {
        return fail(QStringLiteral("no \"I already have an account\" on the welcome screen"));
    }
    for (const auto& [name, text] :
         {std::pair{QStringLiteral("Email"), email}, std::pair{QStringLiteral("Password"), password}}) {
        const auto field = accessible.find(fields, name, 20000);
        if (!field || !accessible.activate() || !field->focus() ||
            !waitFor([&field] { return field->has(QStringLiteral("focused")); }, 5000) ||
            !AccessibleApp::type(text)) {
            return fail(QStringLiteral("cannot type into the field ") + name);
        }
    }
    const auto submit = accessible.find(buttons, QStringLiteral("Sign in"), 20000);
    if (!submit || !submit->press()) {
        return fail(QStringLiteral("no \"Sign in\" button"));
    }
    if (!accessible.findText(QStringLiteral("Keep awake"), 60000)) {
        return fail(QStringLiteral("the dashboard did not show"));
    }

    // Let the start-up work end, then measure a quiet stretch.
    QTest::qWait(5000);
    const qint64 pid = appProcess.processId();
    const std::optional<qint64> before = processorTicks(pid);
    QElapsedTimer measured;
    measured.start();
    QTest::qWait(seconds * 1000);
    const std::optional<qint64> after = processorTicks(pid);
    const double elapsed = measured.elapsed() / 1000.0;
    if (!before || !after) {
        return fail(QStringLiteral("cannot read the app's processor time"));
    }
    const double cpuSeconds = double(*after - *before) / double(sysconf(_SC_CLK_TCK));
    const double share = 100.0 * cpuSeconds / elapsed;
    const qint64 rss = kibibytes(QStringLiteral("/proc/%1/status").arg(pid), "VmRSS");
    const qint64 pss = kibibytes(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), "Pss");

    std::printf("app idle on the dashboard for %.1f s: %.3f s of processor time = %.2f %% of one core (goal "
                "under 1 %%)%s\n",
                elapsed, cpuSeconds, share, share < 1.0 ? "" : "  ABOVE GOAL");
    std::printf("app memory there: RSS %.1f MiB, PSS %.1f MiB\n", rss / 1024.0, pss / 1024.0);
    appProcess.terminate();
    appProcess.waitForFinished(10000);
    return 0;
}
