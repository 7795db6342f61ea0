#include "hosted/store/SetupStore.h"

namespace veltrune {

// Placeholder until the flow is built: the core calls this method, so it must link.
// The flow replaces this whole file.

void SetupStore::installStepUpHandler() {}

} // namespace veltrune
