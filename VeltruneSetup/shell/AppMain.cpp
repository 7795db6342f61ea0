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
#include "VeltruneSetup/shell/StartUpStyle.h"
#include "VeltruneSetup/shell/WindowSystem.h"
#include "hosted/store/SetupStore.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <cstdio>
#include <memory>

namespace veltrune {

Q_LOGGING_CATEGORY(linksLog, "veltrune.links")

namespace {

// How long a quitting app stays at most for the links it has taken.
constexpr int linksActedOnWithinMs = 15000;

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

    // Who runs is settled before anything else is built, before any application object: a
    // launch that hands its arguments over needs no display. The store, the window and every
    // request exist only in the launch that holds the claim; one that cannot tell who runs says
    // why and does not run.
    auto instance = std::make_unique<SingleInstance>();
    switch (instance->claim()) {
    case SingleInstance::Claim::taken:
        switch (instance->handOver(arguments.mid(1))) {
        case SingleInstance::HandOver::taken:
            return 0;
        case SingleInstance::HandOver::unanswered:
            std::fputs("Veltrune is already running but does not answer.\n", stderr);
            return 1;
        case SingleInstance::HandOver::claimed:
            // The running app quit meanwhile: this launch runs it.
            break;
        }
        break;
    case SingleInstance::Claim::unavailable: {
        const PrivateFolderProblem problem = instance->problem().value_or(PrivateFolderProblem{});
        // Without a display the line on stderr is all there is.
        const std::unique_ptr<QApplication> app = WindowSystem::open(argc, argv, LaunchRefusal::line(problem));
        installSystemUiEnv(app.get());
        return LaunchRefusal::refuse(problem);
    }
    case SingleInstance::Claim::holder:
        break;
    }

    const std::unique_ptr<QApplication> app = WindowSystem::open(argc, argv, WindowSystem::noDisplayLine());
    StartUpStyle::install();
    QApplication::setApplicationName(QStringLiteral("Veltrune"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltrune"));
    QGuiApplication::setDesktopFileName(QStringLiteral("veltrune"));
    QApplication::setQuitOnLastWindowClosed(true);

    // Launches that arrive while the window is still being built wait for it.
    MainWindow* target = nullptr;
    QStringList early;
    QObject::connect(instance.get(), &SingleInstance::received, app.get(), [&target, &early](const QStringList& received) {
        if (target == nullptr) {
            early += received;
            return;
        }
        target->raiseToFront();
        handLinks(target->rootView(), received);
    });
    instance->listen();
    // Once the app starts to quit it takes no link it could not act on: the socket and the lock
    // go at once, and a launch arriving now runs the app itself.
    QObject::connect(app.get(), &QGuiApplication::lastWindowClosed, instance.get(), &SingleInstance::release);
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, instance.get(), &SingleInstance::release);

    installSystemUiEnv(app.get());
    AppActivation::shared().followApplicationState();

    int status = 0;
    {
        const QProcessEnvironment variables = QProcessEnvironment::systemEnvironment();
        const AppOverrides overrides = testBuild ? AppOverrides::fromEnvironment(variables) : AppOverrides{};
        SetupStore store(AppEnvironment::make(overrides));
        AppRouter router;
        MainWindow window(store, router);
        target = &window;
        // The instance goes before the window, the store and the application object.
        const auto forget = qScopeGuard([&target, &instance] {
            instance.reset();
            target = nullptr;
        });

        FirstFrameMarker marker;
        const QString exitAfterFirstFrame = variables.value(QStringLiteral("VELTRUNE_TEST_EXIT_AFTER_FIRST_FRAME"));
        if (testBuild && exitAfterFirstFrame == QLatin1String("1")) {
            app->installEventFilter(&marker);
        }

        window.show();
        // Links given to this launch go to the store at once, while it is still launching too.
        handLinks(window.rootView(), arguments.mid(1) + early);
        status = app->exec();
        // A link this app answered "ok" to is acted on: it takes nothing more (its socket and lock
        // went when the quit began), but stays, without a window, until the store has acted on
        // every link it was handed, or for a while at most.
        if (window.rootView()->actingOnLinks()) {
            QEventLoop acting;
            QObject::connect(window.rootView(), &RootView::linksActedOn, &acting, &QEventLoop::quit);
            QTimer::singleShot(linksActedOnWithinMs, &acting, &QEventLoop::quit);
            acting.exec();
        }
    }
    // What the store's parts left to go at the next turn of the loop (a network manager with
    // requests still in flight, and its thread) goes now, while the application object exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return status;
}

} // namespace veltrune
