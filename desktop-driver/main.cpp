/*
 * Runs the driver with default options; its result is the process's exit status.
 */
#include "desktop-driver/process/DriverProcess.h"

int main(int argc, char** argv) { return veltrune::driver::runDriver(argc, argv, {}); }
