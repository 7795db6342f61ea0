#include "VeltruneSetup/shell/AppMain.h"

#include "VeltruneSetup/components/AppActivation.h"
#include "VeltruneSetup/components/SystemUiServices.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/shell/AppEnvironment.h"
#include "VeltruneSetup/shell/InstallRuntimeMode.h"
#include "VeltruneSetup/shell/MainWindow.h"
#include "VeltruneSetup/shell/RootView.h"
#include "VeltruneSetup/shell/SingleInstance.h"
#include "hosted/store/SetupStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QProcessEnvironment>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace veltrune {

namespace {

QStringList argumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    return arguments;
}

void handLinks(RootView* root, const QStringList& arguments) {
    for (const QString& argument : arguments) {
        if (argument.startsWith(QLatin1String("veltrune:"), Qt::CaseInsensitive)) {
            root->handleIncoming(QUrl(argument));
        }
    }
}

// The test build's start benchmark: prints "first-frame" once the window has painted, then quits.
class FirstFrameMarker : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_done) {
            m_done = true;
            QTimer::singleShot(0, qApp, [] {
                std::fputs("first-frame\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_done = false;
};

} // namespace

int runApp(int argc, char** argv, bool testBuild) {
    const QStringList arguments = argumentsOf(argc, argv);
    if (InstallRuntimeMode::requested(arguments)) {
        QCoreApplication headless(argc, argv);
        return InstallRuntimeMode::runForThisApp();
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrune"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltrune"));
    QGuiApplication::setDesktopFileName(QStringLiteral("veltrune"));
    QApplication::setQuitOnLastWindowClosed(true);

    SingleInstance instance;
    if (instance.forwardToRunning(arguments.mid(1))) {
        return 0;
    }

    installSystemUiEnv(&app);
    AppActivation::shared().followApplicationState();

    const QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    const AppOverrides overrides = testBuild ? AppOverrides::fromEnvironment(variables) : AppOverrides{};
    SetupStore store(AppEnvironment::make(overrides));
    AppRouter router;
    MainWindow window(store, router);

    QObject::connect(&instance, &SingleInstance::received, &window, [&window](const QStringList& received) {
        window.raiseToFront();
        handLinks(window.rootView(), received);
    });
    instance.listen();

    FirstFrameMarker marker;
    if (testBuild && variables.value(QStringLiteral("VELTRUNE_TEST_EXIT_AFTER_FIRST_FRAME")) == QLatin1String("1")) {
        app.installEventFilter(&marker);
    }

    window.show();
    // Links given to this launch go to the store at once, while it is still launching too.
    handLinks(window.rootView(), arguments.mid(1));
    return app.exec();
}

} // namespace veltrune
