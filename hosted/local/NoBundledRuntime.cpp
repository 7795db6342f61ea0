/*
 * Installing completes at once without doing any work.
 */
#include "hosted/local/NoBundledRuntime.h"

namespace veltrune {

QCoro::Task<void> NoBundledRuntime::install() { co_return; }

} // namespace veltrune
