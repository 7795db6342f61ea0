#include "tests/VeltruneSetup/components/support/AtspiTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QWidget>
#include <QThread>

namespace veltrune::test {

QString atspiWatchProgram() {
    return qEnvironmentVariable("VELTRUNE_ATSPI_WATCH");
}

QString atspiUnavailableReason() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        return QStringLiteral("needs the xcb platform on a display with the accessibility bus (run through with-accessible-desktop)");
    }
    if (atspiWatchProgram().isEmpty()) {
        return QStringLiteral("VELTRUNE_ATSPI_WATCH does not name the AT-SPI watcher");
    }
    int exitCode = 0;
    runAtspiWatch({QStringLiteral("tree"), QStringLiteral("0")}, &exitCode);
    if (exitCode == 1) {
        return QStringLiteral("no accessibility bus");
    }
    return {};
}

void atspiSpin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

QString runAtspiWatch(const QStringList& arguments, int* exitCode) {
    QProcess watch;
    watch.start(atspiWatchProgram(), arguments);
    watch.waitForStarted();
    QElapsedTimer timer;
    timer.start();
    while (watch.state() != QProcess::NotRunning && timer.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        watch.waitForFinished(10);
    }
    if (exitCode) *exitCode = watch.exitCode();
    return QString::fromUtf8(watch.readAllStandardOutput());
}

QList<AtspiElement> atspiShownUnder(QWidget* window, const QString& title) {
    window->setWindowTitle(title);
    if (!QTest::qWaitForWindowExposed(window)) {
        qWarning("the window was not exposed");
    }
    return atspiBelow(atspiTree(), title);
}

QList<AtspiElement> atspiTree() {
    QList<AtspiElement> elements;
    for (int attempt = 0; attempt < 50; ++attempt) {
        int exitCode = 0;
        const QString out = runAtspiWatch({QStringLiteral("tree"), QString::number(QCoreApplication::applicationPid())}, &exitCode);
        if (exitCode == 0) {
            for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QStringList f = line.split(QLatin1Char('\t'));
                if (f.size() < 5) continue;
                elements.append(AtspiElement{f[0].toInt(), f[1], f[2], f[3].split(QLatin1Char(','), Qt::SkipEmptyParts), f[4],
                                             f.value(5)});
            }
            return elements;
        }
        atspiSpin(200);
    }
    return elements;
}

bool atspiAct(const QString& role, const QString& name, const QString& action) {
    int exitCode = -1;
    runAtspiWatch({QStringLiteral("act"), QString::number(QCoreApplication::applicationPid()), role, name, action}, &exitCode);
    return exitCode == 0;
}

QString atspiEventsDuring(const QStringList& types, const std::function<void()>& during) {
    QProcess watch;
    watch.start(atspiWatchProgram(), QStringList{QStringLiteral("listen"), QStringLiteral("5")} + types);
    watch.waitForStarted();
    QElapsedTimer timer;
    timer.start();
    QByteArray out;
    while (!out.contains("listening") && watch.state() != QProcess::NotRunning && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        watch.waitForReadyRead(10);
        out += watch.readAllStandardOutput();
    }
    // The app learns over the bus that someone listens.
    atspiSpin(1500);
    during();
    while (watch.state() != QProcess::NotRunning && timer.elapsed() < 30000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        watch.waitForFinished(10);
    }
    out += watch.readAllStandardOutput();
    return QString::fromUtf8(out);
}

QString atspiDump(const QList<AtspiElement>& elements) {
    QString out;
    for (const AtspiElement& e : elements) {
        out += QString(e.depth * 2, QLatin1Char(' ')) +
               QStringLiteral("[%1] \"%2\" <%3> text=%4 description=%5\n")
                   .arg(e.role, e.name, e.states.join(QLatin1Char(',')), e.text, e.description);
    }
    return out;
}

const AtspiElement* atspiFind(const QList<AtspiElement>& elements, const QString& role, const QString& name) {
    for (const AtspiElement& e : elements) {
        if (e.role == role && e.name == name) return &e;
    }
    return nullptr;
}

QList<AtspiElement> atspiBelow(const QList<AtspiElement>& elements, const QString& name) {
    QList<AtspiElement> out;
    int depth = -1;
    for (const AtspiElement& e : elements) {
        if (depth < 0) {
            if (e.name == name) depth = e.depth;
            continue;
        }
        if (e.depth <= depth) break;
        out.append(e);
    }
    return out;
}

} // namespace veltrune::test
