#pragma once

// Store contents the wizard's step tests share: a shared Mac, its hosted record, provider
// installations, and a signed-in store that has reached a step.
#include "tests/VeltruneSetup/wizard/ThisMacTestData.h"
#include "tests/support/screens/ScreenHarness.h"

#include "hosted/local/LocalAgentStatus.h"
#include "hosted/records/MachineView.h"
#include "hosted/records/ProviderInstallation.h"
#include "hosted/store/SetupStep.h"

#include <vector>

namespace veltrune::test::wizard {

// The local agent of this Mac, shared with the default user and connected, with `scopes` approved.
inline LocalAgentStatus sharedMac(std::vector<LocalAgentStatus::Scope> scopes = {}) {
    LocalAgentStatus local = thismac::enrolledLocal();
    local.scopes = std::move(scopes);
    return local;
}

// This Mac as the hosted service lists it.
inline MachineView hostedMac(const QString& availability = QStringLiteral("online")) {
    return thismac::thisMachine(thismac::macName, availability);
}

inline ProviderInstallation provider(const QString& id, const QString& providerId, const QString& name,
                                     const QString& health) {
    ProviderInstallation installation;
    installation.id = id;
    installation.machineId = QStringLiteral("machine-1");
    installation.providerId = providerId;
    installation.displayLabel = name;
    installation.health = health;
    installation.observedAt = QStringLiteral("2025-03-04T05:00:00Z");
    return installation;
}

// Signed in, this Mac shared and listed, at `step` with every step before it done.
inline void arriveAt(ScreenHarness& h, SetupStep step) {
    h.fixture.signIn();
    QSet<SetupStep> done;
    for (SetupStep before : SetupSteps::allCases) {
        if (before == step) {
            break;
        }
        done.insert(before);
    }
    h.store().setCompleted(done);
    h.store().setStep(step);
    h.store().setLocal(sharedMac());
    h.store().setMachine(hostedMac());
}

} // namespace veltrune::test::wizard
