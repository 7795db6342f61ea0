#include "tests/VeltruneSetup/components/support/AtspiTree.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>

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

namespace {

// How long the bus may take for one step on a busy machine: a watcher reading the whole tree, the
// app hearing of a listener, an event reaching it.
constexpr int busWaitMs = 60000;

// The watcher's exit status when the application is not on the bus (yet).
constexpr int exitNotOnTheBus = 2;

// A widget that is never shown, whose accessibility events (a description change) and key
// releases mark points in what the app sends over the bus.
class Probe : public QWidget {
public:
    explicit Probe(const QString& name) {
        setObjectName(name);
        setAccessibleName(name);
    }

    // An event only a listener hears (the accessible description changes).
    void signal() {
        setAccessibleDescription(QString::number(++m_signals));
        QAccessibleEvent event(this, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
    }

    // A key that goes the way of every other key: through the registry while someone listens.
    void sendKey() { QTest::keyRelease(this, Qt::Key_F35); }
    int keysDelivered() const { return m_keys; }

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) {
            ++m_keys;
            return true;
        }
        return QWidget::event(event);
    }

private:
    int m_signals = 0;
    int m_keys = 0;
};

const QString listeningProbe = QStringLiteral("AT-SPI listening probe");
const QString endProbe = QStringLiteral("AT-SPI end probe");

// Whether `output` holds an event of the probe named `name` (a line: type, detail, role, name...).
bool heard(const QByteArray& output, const QString& name) {
    const QByteArray needle = QByteArrayLiteral("\t") + name.toUtf8() + QByteArrayLiteral("\t");
    for (const QByteArray& line : output.split('\n')) {
        if (line.startsWith("object:property-change:accessible-description\t") && line.contains(needle)) return true;
    }
    return false;
}

} // namespace

void atspiSpin(int ms) {
    atspiServeUntil([] { return false; }, ms);
}

bool atspiServeUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() >= ms) return false;
        // Blocks in the event loop, not in a sleep: a call of the bus is answered as it comes.
        QEventLoop loop;
        QTimer::singleShot(std::min<qint64>(10, ms - timer.elapsed()), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QString runAtspiWatch(const QStringList& arguments, int* exitCode) {
    QProcess watch;
    watch.start(atspiWatchProgram(), arguments);
    watch.waitForStarted();
    atspiServeUntil([&] { return watch.state() == QProcess::NotRunning; }, busWaitMs);
    if (watch.state() != QProcess::NotRunning) {
        qWarning("the AT-SPI watcher did not end within %d ms", busWaitMs);
        watch.kill();
        watch.waitForFinished();
    }
    const int status = watch.exitStatus() == QProcess::NormalExit ? watch.exitCode() : -1;
    if (exitCode) *exitCode = status;
    const QByteArray errors = watch.readAllStandardError();
    if (status != 0 && status != exitNotOnTheBus && !errors.isEmpty()) {
        qWarning("the AT-SPI watcher: %s", errors.constData());
    }
    return QString::fromUtf8(watch.readAllStandardOutput());
}

QList<AtspiElement> atspiShownUnder(QWidget* window, const QString& title) {
    window->setWindowTitle(title);
    if (!QTest::qWaitForWindowExposed(window, busWaitMs)) {
        qWarning("the window was not exposed");
    }
    return atspiBelow(atspiTree(), title);
}

QList<AtspiElement> atspiTree() {
    QList<AtspiElement> elements;
    QString out;
    int exitCode = exitNotOnTheBus;
    // The app registers with the bus's registry as it starts: until then it is not on the bus.
    atspiServeUntil(
        [&] {
            out = runAtspiWatch({QStringLiteral("tree"), QString::number(QCoreApplication::applicationPid())}, &exitCode);
            return exitCode != exitNotOnTheBus;
        },
        busWaitMs);
    if (exitCode != 0) {
        qWarning("the AT-SPI watcher read no tree (exit status %d)", exitCode);
        return elements;
    }
    for (const QString& line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        if (f.size() < 5) continue;
        elements.append(AtspiElement{f[0].toInt(), f[1], f[2], f[3].split(QLatin1Char(','), Qt::SkipEmptyParts), f[4],
                                     f.value(5)});
    }
    return elements;
}

bool atspiAct(const QString& role, const QString& name, const QString& action) {
    int exitCode = -1;
    runAtspiWatch({QStringLiteral("act"), QString::number(QCoreApplication::applicationPid()), role, name, action}, &exitCode);
    return exitCode == 0;
}

QString atspiEventsDuring(const QStringList& types, const std::function<void()>& during) {
    Probe listening(listeningProbe);
    Probe end(endProbe);
    QProcess watch;
    // The watcher's own limit only ends a listener the test left behind; the test closes its
    // standard input once it has every event.
    watch.start(atspiWatchProgram(), QStringList{QStringLiteral("listen"), QString::number(3 * busWaitMs / 1000)} + types);
    watch.waitForStarted();
    QByteArray out;
    const auto read = [&] {
        out += watch.readAllStandardOutput();
        return watch.state() == QProcess::NotRunning;
    };
    QString result;
    // The app hears of the listener over the bus a moment after it registered: its probe is sent
    // until the listener receives it (the listener registered the probe's type last).
    bool heardOf = atspiServeUntil([&] { return read() || out.contains("listening\n"); }, busWaitMs) &&
                   atspiServeUntil(
                       [&] {
                           listening.signal();
                           return read() || heard(out, listeningProbe);
                       },
                       busWaitMs) &&
                   heard(out, listeningProbe);
    if (heardOf) {
        result = QStringLiteral("listening\n");
        during();
        const int keys = end.keysDelivered();
        end.sendKey();
        const bool delivered = atspiServeUntil([&] { return end.keysDelivered() > keys; }, busWaitMs);
        // What the keys did, and what that queued for the next turns of the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        end.signal();
        const bool ended = delivered && atspiServeUntil([&] { return read() || heard(out, endProbe); }, busWaitMs) &&
                           heard(out, endProbe);
        for (const QByteArray& line : out.split('\n')) {
            if (line.isEmpty() || line == "listening" || line.contains("\t" + listeningProbe.toUtf8() + "\t") ||
                line.contains("\t" + endProbe.toUtf8() + "\t")) {
                continue;
            }
            result += QString::fromUtf8(line) + QLatin1Char('\n');
        }
        if (!ended) {
            result += delivered ? QStringLiteral("(the end probe did not reach the listener)\n")
                                : QStringLiteral("(the probe key did not reach the app)\n");
        }
    } else {
        result = QStringLiteral("(the app sent the listener no event)\n") + QString::fromUtf8(out);
    }
    watch.closeWriteChannel();
    if (!atspiServeUntil([&] { return watch.state() == QProcess::NotRunning; }, busWaitMs)) {
        watch.kill();
        watch.waitForFinished();
    }
    return result;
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
