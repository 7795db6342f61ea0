#pragma once

namespace veltrune {

// The app's program: the headless "--install-runtime" mode before any QApplication exists, else
// one instance per user, settled before any application object (a launch that hands over needs
// no display), then the store on the app's environment, the window and its links.
// `testBuild` also reads the VELTRUNE_TEST_… variables (the app proper ignores them).
int runApp(int argc, char** argv, bool testBuild);

} // namespace veltrune
