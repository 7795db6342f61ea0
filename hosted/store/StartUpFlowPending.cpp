#include "hosted/store/SetupStore.h"

// Stand-ins for the operations of other flows that start-up, the refresh and the wizard call,
// so that the store links before those flows are in. Each compiles only while its flow's file
// is missing (hosted/CMakeLists.txt defines VELTRUNE_HAS_<FLOW> for the flows that are in), so
// it goes by itself when the flow arrives. The one whose file exists already as a placeholder
// is weak: the flow's own definition replaces it. Delete this file, and the block in
// hosted/CMakeLists.txt, once every flow is in.

namespace veltrune {

#ifndef VELTRUNE_HAS_CONNECTFLOW
QCoro::Task<void> SetupStore::connectThisMac() {
    co_return;
}
#endif

#ifndef VELTRUNE_HAS_PROVIDERSFLOW
QCoro::Task<void> SetupStore::refreshProviders() {
    co_return;
}

void SetupStore::applyOps(MachineOpsView view) {
    setOps(std::move(view));
}
#endif

#ifndef VELTRUNE_HAS_PAIRINGFLOW
QCoro::Task<void> SetupStore::showPairing() {
    co_return;
}

QCoro::Task<void> SetupStore::rotatePairing(bool) {
    co_return;
}

QCoro::Task<void> SetupStore::checkPairing() {
    co_return;
}
#endif

// SetupCommandsFlow.cpp already exists as a placeholder that lacks this member.
__attribute__((weak)) std::optional<QString> SetupStore::mintedCommandState() const {
    return std::nullopt;
}

} // namespace veltrune
