#pragma once

#include <QRect>
#include <QString>

namespace veltrune::test {

// Saves the whole screen of the test's display as "<folder>/<name>.png", the folder from
// VELTRUNE_SNAPSHOTS (default "snapshots/app" under the working folder). Returns the file, or
// an empty text when the screen could not be read. With an area, only that part of the screen.
QString saveSnapshot(const QString& name, const QRect& area = {});

} // namespace veltrune::test
