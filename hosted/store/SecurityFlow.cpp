#include "hosted/store/SetupStore.h"

namespace veltrune {

// Placeholder until the flow is built: the core calls this method, so it must link.
// The flow replaces this whole file.

QCoro::Task<void> SetupStore::loadSecurity() {
    co_return;
}

QCoro::Task<void> SetupStore::loadDevices() {
    co_return;
}

} // namespace veltrune
