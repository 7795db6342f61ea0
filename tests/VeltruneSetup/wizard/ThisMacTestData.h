#pragma once

// Store contents for the "Connect this Mac" step's tests and pictures.
#include "tests/support/screens/ScreenHarness.h"

#include "hosted/client/ErrorCopy.h"
#include "hosted/local/LocalAgentStatus.h"
#include "hosted/records/MachineView.h"
#include "hosted/store/EnrollmentState.h"

#include <optional>

namespace veltrune::test::thismac {

inline const QString macName = QStringLiteral("Ada's MacBook Pro");

// The local agent enrolled for the default user as "machine-1", running, with `connectivity`.
inline LocalAgentStatus enrolledLocal(const QString& connectivity = QStringLiteral("connected")) {
    LocalAgentStatus status;
    status.installed = true;
    status.loaded = true;
    status.enrolled = true;
    status.connectivity = connectivity;
    status.machineId = QStringLiteral("machine-1");
    status.ownerId = StoreFixture::defaultUser().id;
    status.installationId = QStringLiteral("installation-1");
    return status;
}

inline MachineView thisMachine(const QString& name = macName,
                               const QString& availability = QStringLiteral("online")) {
    MachineView machine;
    machine.id = QStringLiteral("machine-1");
    machine.name = name;
    machine.platform = QStringLiteral("macos");
    machine.revision = QStringLiteral("rev-3");
    machine.availability = availability;
    return machine;
}

// GET "/v1/machines" answered with this Mac under `name`.
inline QByteArray machineListJSON(const QString& name) {
    return QStringLiteral(
               "[{\"id\":\"machine-1\",\"name\":\"%1\",\"platform\":\"macos\",\"revision\":\"rev-4\","
               "\"availability\":\"online\"}]")
        .arg(name)
        .toUtf8();
}

inline ErrorCopy connectFailure() {
    return ErrorCopy{
        QStringLiteral("Couldn't connect this Mac."),
        QStringLiteral("Veltrune on this Mac didn't answer. Check that it's running, then try again."),
        ErrorCopy::Fix::tryAgain, QStringLiteral("agent_unavailable"), false};
}

// Signed in, this Mac enrolled and listed, the enrollment connected, on the step "thisMac".
inline void connectedMac(ScreenHarness& h, const QString& connectivity = QStringLiteral("connected")) {
    h.fixture.signIn();
    h.store().setStep(SetupStep::thisMac);
    h.store().setLocal(enrolledLocal(connectivity));
    h.store().setMachine(thisMachine());
    h.store().setEnrollment(EnrollmentState::connected());
}

} // namespace veltrune::test::thismac
