/*
 * Supplies the fixed message of TaskTimeout, thrown by runTask after its timeout.
 */
#include "tests/support/TaskRunner.h"

namespace veltrune::test {

TaskTimeout::TaskTimeout() : std::runtime_error("the task did not finish in time") {}

} // namespace veltrune::test
