#include "desktop-driver/process/DriverProcess.h"

#include "desktop-driver/atspi/AtspiPlatform.h"
#include "desktop-driver/ax/AccessibilityPrompt.h"
#include "desktop-driver/process/DisplaySession.h"
#include "desktop-driver/process/DriverCommandLine.h"
#include "desktop-driver/process/SignalPipe.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <unistd.h>

namespace veltrune::driver {

namespace {

void writeStartFailure(const std::exception& error) {
    const std::string line = std::string("veltrune-desktop-driver: ") + error.what() + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

[[noreturn]] void shutDownAndExit(const DriverServer& server) {
    server.shutdown();
    // In-flight requests are not waited for.
    std::_Exit(0);
}

} // namespace

int runDriver(int argc, char** argv, DriverOptions options) {
    atspiPlatform::prepareProcess();
    DisplaySession session = DisplaySession::open(argc, argv);
    QCoreApplication& application = *session.application;

    // Handlers first: a signal that arrives while the server starts is then still handled
    // in order once the event loop runs.
    const int signals = signalPipe::install({SIGTERM, SIGINT});

    const std::filesystem::path directory =
        driverDirectory(std::vector<std::string>(argv, argv + argc), Paths::desktopDriverDirectory());

    // The desktop is driven over AT-SPI; without the accessibility bus the driver is not
    // trusted. Apps started from now on expose their trees.
    atspiPlatform::announce();
    auto trust = options.trust ? options.trust : atspiPlatform::trust();
    DriverServer::Services services{
        trust,
        session.idleTime,
        options.makeDesktop ? options.makeDesktop(trust) : std::make_unique<ClaudeDesktop>(atspiPlatform::platform(trust)),
        std::move(session.gate),
    };

    // The one server of the process; it lives until the process exits.
    DriverServer* server = nullptr;
    try {
        server = new DriverServer(directory, std::move(services), options.receiveTimeout);
        server->start();
    } catch (const std::exception& error) {
        writeStartFailure(error);
        return 1;
    }

    accessibilityPrompt::promptOnce(server->directory(), *trust);

    if (signals >= 0) {
        auto* notifier = new QSocketNotifier(signals, QSocketNotifier::Read, &application);
        QObject::connect(notifier, &QSocketNotifier::activated, &application,
                         [server] { shutDownAndExit(*server); });
    }

    auto* idleCheck = new QTimer(&application);
    idleCheck->setInterval(options.idleCheckPeriod);
    QObject::connect(idleCheck, &QTimer::timeout, &application, [server, limit = options.idleExit] {
        if (server->idleExpired(limit)) {
            shutDownAndExit(*server);
        }
    });
    idleCheck->start();

    return application.exec();
}

} // namespace veltrune::driver
