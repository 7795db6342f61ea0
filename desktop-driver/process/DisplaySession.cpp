/*
 * Builds the session from whether the idle-time source finds an X display: a headless core
 * application with an always-present user and an automatic gate, or a widget application whose
 * gate shows banners and whose loseDisplay stops the display and abandons that gate.
 */
#include "desktop-driver/process/DisplaySession.h"

#include "desktop-driver/gate/AskOnMac.h"
#include "desktop-driver/gate/AutomaticGate.h"
#include "desktop-driver/gate/ConfirmBanner.h"
#include "desktop-driver/gate/PresentUserIdleTime.h"
#include "desktop-driver/gate/ScreenSaverIdleTime.h"

#include <QApplication>

namespace veltrune::driver {

DisplaySession DisplaySession::open(int& argc, char** argv) {
    auto display = std::make_shared<ScreenSaverIdleTime>();
    DisplaySession session;
    if (!display->hasDisplay()) {
        session.application = std::make_unique<QCoreApplication>(argc, argv);
        session.idleTime = std::make_shared<PresentUserIdleTime>();
        session.gate = std::make_unique<AutomaticGate>(session.idleTime);
        return session;
    }
    auto application = std::make_unique<QApplication>(argc, argv);
    // Hiding the last banner must not end the driver.
    QApplication::setQuitOnLastWindowClosed(false);
    session.idleTime = display;
    auto gate = std::make_unique<AskOnMac>(display, ConfirmBanner::factory(), application.get());
    // The gate is moved into the session below; the raw pointer stays valid while session.gate
    // owns it.
    session.loseDisplay = [display, askOnMac = gate.get()] {
        display->loseDisplay();
        askOnMac->abandon();
    };
    session.gate = std::move(gate);
    session.application = std::move(application);
    return session;
}

} // namespace veltrune::driver
