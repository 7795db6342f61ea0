#include "VeltruneSetup/shell/AppMain.h"

#include "VeltruneSetup/components/AppActivation.h"
#include "VeltruneSetup/components/SystemUiServices.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/shell/AppEnvironment.h"
#include "VeltruneSetup/shell/InstallRuntimeMode.h"
#include "VeltruneSetup/shell/LaunchRefusal.h"
#include "VeltruneSetup/shell/MainWindow.h"
#include "VeltruneSetup/shell/RootView.h"
#include "VeltruneSetup/shell/SingleInstance.h"
#include "hosted/store/SetupStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <cstdio>

namespace veltrune {

Q_LOGGING_CATEGORY(linksLog, "veltrune.links")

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
            const QUrl url(argument);
            // Where the link leads, never its query: a confirmation token travels there.
            qCDebug(linksLog, "a link reached the app: %s",
                    qPrintable(url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
                                   .toString(QUrl::FullyEncoded)));
            root->handleIncoming(url);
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

    // Who runs is settled before anything else is built: the store, the window and every
    // request exist only in the launch that holds the claim. Any other launch hands its
    // arguments over and ends; one that cannot tell who runs says why and does not run.
    SingleInstance instance;
    switch (instance.claim()) {
    case SingleInstance::Claim::taken:
        if (instance.handOver(arguments.mid(1))) {
            return 0;
        }
        std::fputs("Veltrune is already running but does not answer.\n", stderr);
        return 1;
    case SingleInstance::Claim::unavailable:
        installSystemUiEnv(&app);
        return LaunchRefusal::refuse(instance.folderPath(), instance.problem());
    case SingleInstance::Claim::holder:
        break;
    }
    // Launches that arrive while the window is still being built wait for it.
    MainWindow* target = nullptr;
    QStringList early;
    QObject::connect(&instance, &SingleInstance::received, &app, [&target, &early](const QStringList& received) {
        if (target == nullptr) {
            early += received;
            return;
        }
        target->raiseToFront();
        handLinks(target->rootView(), received);
    });
    instance.listen();

    installSystemUiEnv(&app);
    AppActivation::shared().followApplicationState();

    const QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
    const AppOverrides overrides = testBuild ? AppOverrides::fromEnvironment(variables) : AppOverrides{};
    SetupStore store(AppEnvironment::make(overrides));
    AppRouter router;
    MainWindow window(store, router);
    target = &window;
    const auto forget = qScopeGuard([&target] { target = nullptr; });

    FirstFrameMarker marker;
    if (testBuild && variables.value(QStringLiteral("VELTRUNE_TEST_EXIT_AFTER_FIRST_FRAME")) == QLatin1String("1")) {
        app.installEventFilter(&marker);
    }

    window.show();
    // Links given to this launch go to the store at once, while it is still launching too.
    handLinks(window.rootView(), arguments.mid(1) + early);
    return app.exec();
}

} // namespace veltrune
