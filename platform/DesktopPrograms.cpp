/*
 * Default FindProgram and Start hooks: thin wrappers over Qt's executable lookup and its detached
 * process start.
 */
#include "platform/DesktopPrograms.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace veltrune::DesktopPrograms {

QString findOnPath(const QString& name) {
    return QStandardPaths::findExecutable(name);
}

bool startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments, QDir::homePath());
}

} // namespace veltrune::DesktopPrograms
