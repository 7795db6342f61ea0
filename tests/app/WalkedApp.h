#pragma once

#include "tests/app/AccessibleApp.h"
#include "tests/app/AppWatch.h"
#include "tests/app/SimProcess.h"
#include "tests/app/Snapshot.h"

#include <QProcess>
#include <QTest>

#include <memory>

// What the walks share: the roles they look for, how long a screen may take, and starting,
// stopping, picturing and pressing the app's test build on the walk's desktop, seen only
// through the accessibility bus. A failed check inside a helper ends only the helper: callers
// wrap each call in WALK.

#define WALK(call)                                                                                           \
    do {                                                                                                     \
        call;                                                                                                \
        if (QTest::currentTestFailed()) {                                                                    \
            return;                                                                                          \
        }                                                                                                    \
    } while (false)

namespace veltrune::test::walk {

inline const QStringList buttons = {QStringLiteral("push button"), QStringLiteral("toggle button")};
inline const QStringList fields = {QStringLiteral("text"), QStringLiteral("entry"), QStringLiteral("password text")};
inline constexpr int screenTimeout = 20000;
// The account every walk signs up with.
inline const QString userName = QStringLiteral("Ada Lovelace");
inline const QString userEmail = QStringLiteral("ada@example.com");
inline const QString userPassword = QStringLiteral("analytical-engine-1843");

// The app's environment: the scripted service's addresses, a real X display and the
// accessibility bridge switched on.
inline QProcessEnvironment appEnvironment(const SimProcess& sim) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(sim.appEnvironment());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
    return environment;
}

inline void startApp(QProcess& app, const QString& program, const SimProcess& sim,
                     std::unique_ptr<AccessibleApp>& accessible) {
    app.setProcessEnvironment(appEnvironment(sim));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    // An end the walk did not ask for fails the step that meets it, with the app's backtrace.
    AppWatch::of(app).prepare();
    app.start(program, {});
    QVERIFY(app.waitForStarted(10000));
    accessible = std::make_unique<AccessibleApp>(app.processId(),
                                                 [&app] { return app.state() != QProcess::NotRunning; });
}

inline void stopApp(QProcess& app, std::unique_ptr<AccessibleApp>& accessible) {
    if (app.state() == QProcess::NotRunning) {
        return;
    }
    AppWatch::of(app).expectEnd();
    app.terminate();
    if (!app.waitForFinished(10000)) {
        app.kill();
        app.waitForFinished(5000);
    }
    accessible.reset();
}

// A picture of the app's window (of the whole display while there is no window).
inline void snapshot(AccessibleApp* accessible, const QString& name) {
    const std::optional<AccessibleElement> window = accessible ? accessible->window() : std::nullopt;
    QVERIFY(!saveSnapshot(name, window ? window->extents() : QRect()).isEmpty());
}

inline void press(AccessibleApp& accessible, const QString& name) {
    const std::optional<AccessibleElement> button = accessible.find(buttons, name, screenTimeout);
    QVERIFY2(button, qPrintable(QStringLiteral("no button ") + name));
    QVERIFY2(button->press(), qPrintable(QStringLiteral("the button ") + name + QStringLiteral(" did not press")));
}

} // namespace veltrune::test::walk
