#include "hosted/store/SetupStore.h"

// Stand-ins for the operations of other flows that start-up, the refresh and the wizard call,
// so that this branch links before those flows are in. Each compiles only while its flow's
// file is missing, so it disappears by itself when the flow arrives; the one whose file holds
// a placeholder already is weak, and the flow's own definition replaces it. Delete this file
// once every flow is in.

namespace veltrune {

#if !__has_include("hosted/store/ConnectFlow.cpp")
QCoro::Task<void> SetupStore::connectThisMac() {
    co_return;
}
#endif

#if !__has_include("hosted/store/ProvidersFlow.cpp")
QCoro::Task<void> SetupStore::refreshProviders() {
    co_return;
}

void SetupStore::applyOps(MachineOpsView view) {
    setOps(std::move(view));
}
#endif

#if !__has_include("hosted/store/PairingFlow.cpp")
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
