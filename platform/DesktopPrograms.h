#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace veltrune::DesktopPrograms {

// How the layers that start a desktop program (a terminal, a settings window) find and start
// it; tests give their own.

// The absolute path of a program on the PATH, or empty when there is none.
using FindProgram = std::function<QString(const QString& name)>;
// Starts the program detached; false when it could not be started.
using Start = std::function<bool(const QString& program, const QStringList& arguments)>;

// QStandardPaths::findExecutable, which reads the PATH at each call.
QString findOnPath(const QString& name);
// QProcess::startDetached with an argument vector (never a shell), in the home folder.
bool startDetached(const QString& program, const QStringList& arguments);

} // namespace veltrune::DesktopPrograms
