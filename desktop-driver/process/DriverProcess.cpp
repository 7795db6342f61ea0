#include "desktop-driver/process/DriverProcess.h"

#include "desktop-driver/atspi/AtspiPlatform.h"
#include "desktop-driver/ax/AccessibilityPrompt.h"
#include "desktop-driver/keys/X11TypingKeyboard.h"
#include "desktop-driver/process/DisplayLoss.h"
#include "desktop-driver/process/DisplaySession.h"
#include "desktop-driver/process/DriverCommandLine.h"
#include "desktop-driver/process/SignalPipe.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <malloc.h>
#include <unistd.h>

namespace veltrune::driver {

namespace {

// How long a driver that lost its display waits for the answers of the open gates.
constexpr std::chrono::seconds gateAnswerTime{5};

void writeStartFailure(const std::exception& error) {
    const std::string line = std::string("veltrune-desktop-driver: ") + error.what() + "\n";
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, line.data(), line.size());
}

[[noreturn]] void shutDownAndExit(const DriverServer& server) {
    server.shutdown();
    // Spare keycodes bound for typing that may still be under way get their own mapping back,
    // and the keyboard the locks typing let go of.
    X11TypingKeyboard::restoreOnExit();
    // In-flight requests are not waited for.
    std::_Exit(0);
}

} // namespace

int runDriver(int argc, char** argv, DriverOptions options) {
    // Every block of 128 KiB or more comes straight from the system and goes straight back
    // when freed. Left to itself the allocator raises this limit after the first large
    // request and then keeps the memory of long request lines in its arenas for good.
    ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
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
        // Spare keycodes a killed driver left bound get their own mapping back before a
        // request can type.
        X11TypingKeyboard::recordBindingsIn(server->directory());
        server->start();
    } catch (const std::exception& error) {
        writeStartFailure(error);
        return 1;
    }

    accessibilityPrompt::promptOnce(server->directory(), *trust);

    // A display that goes away ends the driver as a signal does, after every open gate has
    // had its automatic decision as an answer.
    if (session.loseDisplay) {
        displayLoss::arm([server, loseDisplay = session.loseDisplay] {
            loseDisplay();
            server->finishGates(gateAnswerTime);
            shutDownAndExit(*server);
        });
    }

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
