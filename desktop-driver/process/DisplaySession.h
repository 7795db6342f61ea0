#pragma once

#include "desktop-driver/gate/IdleTimeSource.h"
#include "desktop-driver/gate/MessageGating.h"

#include <QCoreApplication>

#include <functional>
#include <memory>

namespace veltrune::driver {

// What the driver has of the person's graphical session. When an X display answers, the
// driver is a widget application: the gate shows its banner and the idle time comes from the
// display. Without one the driver stays headless: the user counts as present and the gate
// answers the caller's automatic decision at once.
struct DisplaySession {
    std::unique_ptr<QCoreApplication> application;
    std::shared_ptr<const IdleTimeSource> idleTime;
    std::unique_ptr<MessageGating> gate;
    // With a display: stops every use of it (the gate decides automatically, the idle time
    // is 0 seconds) and answers the open gate. Unset without a display.
    std::function<void()> loseDisplay;

    // `argc` must outlive the application.
    static DisplaySession open(int& argc, char** argv);
};

} // namespace veltrune::driver
