#include "VeltruneSetup/shell/AppRelocation.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/shell/SingleInstance.h"
#include "platform/AppLocation.h"
#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QLoggingCategory>
#include <QProcess>
#include <QPromise>

#include <QCoroFuture>

#include <memory>
#include <optional>
#include <thread>

namespace veltrune {

Q_LOGGING_CATEGORY(relocationLog, "veltrune.relocation")

namespace {

Alert failureAlert() {
    return Alert{QStringLiteral("Veltrune couldn't move itself."),
                 QStringLiteral("Quit Veltrune, then drag it from the disk image to Applications in Finder."),
                 {AlertButton{QStringLiteral("OK"), AlertButton::Role::normal, true}}};
}

// The file work, off the main thread: true when the tree is in place and registered.
QFuture<bool> moveInBackground(std::filesystem::path program, std::filesystem::path destination,
                               std::filesystem::path applications) {
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    std::thread([promise, program, destination, applications] {
        bool moved = false;
        try {
            // Only the app's own install layout moves; a program outside one (a bare file on a
            // medium) has nothing that may be copied.
            const std::optional<std::filesystem::path> source = AppLocation::appTreeOf(program);
            if (!source) {
                throw AppLocationError("The app does not lie in a tree of its own install.");
            }
            AppLocation::moveInstallTree(*source, destination);
            moved = true;
            AppLocation::registerApplication(AppLocation::program(destination), applications);
        } catch (const std::exception& error) {
            // A copy that is in place but not registered still runs; only its links wait for the
            // desktop entry the install rule or the next move writes.
            qCWarning(relocationLog, "%s", error.what());
        }
        promise->addResult(moved);
        promise->finish();
    }).detach();
    return future;
}

} // namespace

AppRelocation::Options AppRelocation::current() {
    Options options;
    options.distributed = AppLocation::isDistributed(Bundle::main());
    options.program = QCoreApplication::applicationFilePath().toStdString();
    options.transient = AppLocation::isTransient(options.program);
    options.home = QDir::homePath().toStdString();
    options.applicationsFolder = AppLocation::applicationsFolder();
    options.start = [](const QString& program) {
        // The moved copy must be the one that runs: this launch gives up its claim first, and
        // takes it again when the copy could not be started.
        SingleInstance* instance = SingleInstance::holderInThisProcess();
        if (instance != nullptr) {
            instance->release();
        }
        const bool started = QProcess::startDetached(program, {});
        if (!started && instance != nullptr) {
            instance->listen();
        }
        return started;
    };
    options.quit = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
    return options;
}

QCoro::Task<bool> AppRelocation::offerMoveToApplications(Options options) {
    if (!options.distributed || !options.transient) {
        co_return false;
    }
    const Alert offer{QStringLiteral("Move Veltrune to your Applications folder?"),
                      QStringLiteral("Veltrune is running from the disk image. In Applications it keeps working after "
                                     "you eject it, and it can open when you log in."),
                      {AlertButton{QStringLiteral("Move to Applications"), AlertButton::Role::normal, true},
                       AlertButton{QStringLiteral("Not Now"), AlertButton::Role::cancel, false}}};
    if (co_await AlertPresenter::current().ask(options.parent.data(), offer) != 0) {
        co_return false;
    }

    const std::filesystem::path destination = AppLocation::destination(options.home);
    QFuture<bool> moving = moveInBackground(options.program, destination, options.applicationsFolder);
    co_await moving;
    // Alerts are built before the co_await: g++ 12 mishandles temporaries inside one.
    const Alert failure = failureAlert();
    if (!moving.result()) {
        co_await AlertPresenter::current().ask(options.parent.data(), failure);
        co_return false;
    }

    const QString moved = QString::fromStdString(AppLocation::program(destination).string());
    if (!options.start || !options.start(moved)) {
        co_await AlertPresenter::current().ask(options.parent.data(), failure);
        co_return false;
    }
    if (options.quit) {
        options.quit();
    }
    co_return true;
}

} // namespace veltrune
