#pragma once

#include <QString>

namespace veltrune::test {

// Saves the whole screen of the test's display as "<folder>/<name>.png", the folder from
// VELTRUNE_SNAPSHOTS (default "snapshots/app" under the working folder). Returns the file, or
// an empty text when the screen could not be read.
QString saveSnapshot(const QString& name);

} // namespace veltrune::test
