#pragma once

#include "desktop-driver/process/DriverOptions.h"

namespace veltrune::driver {

// The whole life of veltrune-desktop-driver: start the server in the driver directory,
// request the accessibility prompt once, then serve until SIGTERM, SIGINT or the idle exit
// (status 0). A failed start writes one line to standard error and gives status 1.
int runDriver(int argc, char** argv, DriverOptions options);

} // namespace veltrune::driver
