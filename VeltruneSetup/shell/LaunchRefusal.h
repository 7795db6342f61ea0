#pragma once

#include "VeltruneSetup/components/AlertPresenter.h"
#include "platform/PrivateFolder.h"

#include <QString>

namespace veltrune {

// A launch that cannot tell whether the app already runs (no private folder can be had) does not
// run: it names the folder and what is wrong with it, and says what fixes that (never anything
// that would let a second app start beside a running one), on stderr and in an alert (a launch
// from the desktop entry has no terminal), and ends with status 1 once the alert is closed.
namespace LaunchRefusal {

Alert alert(const PrivateFolderProblem& problem);
// The same as one line for stderr.
QString line(const PrivateFolderProblem& problem);
// What fixes the fault, in a sentence or two.
QString advice(const PrivateFolderProblem& problem);

// Writes the line, shows the alert through the current presenter and runs the event loop until
// it is closed; returns 1, the launch's exit status. Needs the application object.
int refuse(const PrivateFolderProblem& problem);

} // namespace LaunchRefusal

} // namespace veltrune
