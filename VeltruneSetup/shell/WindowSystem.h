#pragma once

#include <QString>

#include <memory>

class QApplication;

namespace veltrune {

// The app's connection to the display, made only by the launch that shows a window.
namespace WindowSystem {

// What a launch says when it has no display to open its window on, in one line.
QString noDisplayLine();

// The application object, on the display the environment names. When Qt cannot go on this
// process writes `sayOnFailure` (when not empty) as one line on stderr and ends with status 1
// rather than aborting; when the environment names a display, Qt's own messages, the fatal one
// too, come before that line. Qt's messages while the display is opened come out once it is open.
std::unique_ptr<QApplication> open(int& argc, char** argv, const QString& sayOnFailure);

} // namespace WindowSystem

} // namespace veltrune
