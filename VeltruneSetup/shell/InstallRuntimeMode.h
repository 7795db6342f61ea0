#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace veltrune {

class RuntimeInstalling;

// The app's headless mode, "--install-runtime": installs the agent runtime this build carries
// and exits, without a window or a store.
namespace InstallRuntimeMode {

// Whether the argument "--install-runtime" is among `arguments` (exactly; the program's own name,
// the first argument, does not count).
bool requested(const QStringList& arguments);

// Installs when needed; the exit status: 0 when installed or nothing was needed, 1 when this build
// carries no runtime or the installation failed (one line on `writeError` says why). Runs the
// event loop of the QCoreApplication that must exist until the installation has ended.
int run(bool distributed, RuntimeInstalling& installer, const std::function<void(const QString& line)>& writeError);

// run() for the running app's bundle and the user's home, writing to standard error.
int runForThisApp();

} // namespace InstallRuntimeMode

} // namespace veltrune
