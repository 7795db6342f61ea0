#pragma once

#include <QtGlobal>

namespace veltrune::test {

// Asks every visible window of process `pid` on the test's display to close, as a window
// manager's close button does (WM_DELETE_WINDOW). False when it found none.
bool closeWindowsOf(qint64 pid);

} // namespace veltrune::test
