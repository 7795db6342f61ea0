#pragma once

#include "VeltruneSetup/components/AlertPresenter.h"

#include <QString>

namespace veltrune {

// A launch that cannot tell whether the app already runs (its private folder cannot be used)
// does not run: it says why and what to do, naming the folder, on stderr and in an alert (a
// launch from the desktop entry has no terminal), and ends with status 1 once the alert is
// closed.
namespace LaunchRefusal {

// The alert: `folder` is the private folder (empty when unknown), `problem` why it cannot be used.
Alert alert(const QString& folder, const QString& problem);
// The same as one line for stderr.
QString line(const QString& folder, const QString& problem);

// Writes the line, shows the alert through the current presenter and runs the event loop until
// it is closed; returns 1, the launch's exit status. Needs the application object.
int refuse(const QString& folder, const QString& problem);

} // namespace LaunchRefusal

} // namespace veltrune
