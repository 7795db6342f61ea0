/*
 * Starts the app, telling runApp whether this build is the testable one.
 */
#include "VeltruneSetup/shell/AppMain.h"

int main(int argc, char** argv) {
#ifdef VELTRUNE_TESTABLE
    return veltrune::runApp(argc, argv, true);
#else
    return veltrune::runApp(argc, argv, false);
#endif
}
