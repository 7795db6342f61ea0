#include "hosted/store/SetupStore.h"

namespace veltrune {

// Placeholder until the flow is built: the core calls this method, so it must link.
// The flow replaces this whole file.

QCoro::Task<void> SetupStore::refresh() {
    setLastUpdated(m_env.now());
    co_return;
}

} // namespace veltrune
