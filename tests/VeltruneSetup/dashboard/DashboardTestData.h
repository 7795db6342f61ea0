/*
 * Builds one consistent picture of a single shared Mac around a fixed reference time. Every
 * timestamp comes from at(), which counts whole minutes back from referenceNow(), so relative
 * labels in snapshots stay the same from run to run. The builders return plain values that all use
 * the machine id "mac-1". healthyMac() pushes them into a TestStore together with an online
 * connection, an enabled login item and a release that was last checked 40 minutes earlier. A test
 * that needs a variant can change single fields on a returned value before setting it.
 */
#pragma once

// Realistic store contents for the dashboard's tests, snapshots and benchmarks.
#include "tests/support/StoreFixture.h"

#include "hosted/format/VTTime.h"
#include "hosted/local/LocalAgentHealth.h"
#include "hosted/local/LocalAgentStatus.h"

#include <QDateTime>

namespace veltrune::test::dashboard {

// 2025-03-04 05:06:07 UTC, where the components' test clock starts: the time the data below is
// built around (set the store's clock to it too).
inline QDateTime referenceNow() { return QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC); }
// Example: at(2) is 05:04:07 on the reference day, formatted by VTTime::iso. The 60LL makes the
// product a 64-bit value before it is negated.
inline QString at(int minutesBefore) { return VTTime::iso(referenceNow().addSecs(-60LL * minutesBefore)); }

// The local agent of a shared Mac of the signed-in user, running and connected.
inline LocalAgentStatus sharedLocal(const HostedUser& user) {
    LocalAgentStatus local;
    local.installed = true;
    local.loaded = true;
    local.enrolled = true;
    local.connectivity = QStringLiteral("connected");
    // The same id as onlineMachine() and fullOps(), with ownerId taken from the given user.
    local.machineId = QStringLiteral("mac-1");
    local.ownerId = user.id;
    return local;
}

inline MachineView onlineMachine(const QString& availability = QStringLiteral("online")) {
    MachineView machine;
    machine.id = QStringLiteral("mac-1");
    machine.name = QStringLiteral("Ada's MacBook Pro");
    machine.platform = QStringLiteral("macos");
    machine.revision = QStringLiteral("r1");
    machine.availability = availability;
    // Last seen one minute before the reference time.
    machine.lastSeenAt = at(1);
    return machine;
}

inline MachineTelemetry fullReading() {
    MachineTelemetry reading;
    reading.powerSource = QStringLiteral("battery");
    reading.batteryPercent = 82;
    reading.charging = false;
    // Decimal gigabytes, 212 free of 994. The LL keeps these byte counts out of 32-bit overflow.
    reading.diskFreeBytes = 212LL * 1000 * 1000 * 1000;
    reading.diskTotalBytes = 994LL * 1000 * 1000 * 1000;
    reading.thermalState = QStringLiteral("nominal");
    reading.temperatureCelsius = 47.5;
    reading.cpuPercent = 12.5;
    reading.memoryPercent = 63.2;
    // Three days and four hours: 259200 + 14400 = 273600 seconds.
    reading.uptimeSeconds = 3 * 86400 + 4 * 3600;
    reading.observedAt = at(2);
    return reading;
}

inline MachineOpsView fullOps(bool keepAwakeActive = false) {
    MachineOpsView ops;
    ops.telemetry.machineId = QStringLiteral("mac-1");
    ops.telemetry.machineName = QStringLiteral("Ada's MacBook Pro");
    ops.telemetry.powerState = QStringLiteral("awake");
    ops.telemetry.telemetry = fullReading();
    ops.telemetry.telemetrySupported = true;
    ops.keepAwake.machineId = QStringLiteral("mac-1");
    ops.keepAwake.keepAwakeSupported = true;
    // The allowed grant lengths run from 15 minutes (900 s) to 12 hours (43200 s).
    ops.keepAwake.minDurationSeconds = 15 * 60;
    ops.keepAwake.maxDurationSeconds = 12 * 3600;
    ops.keepAwake.state.kind = keepAwakeActive ? QStringLiteral("active") : QStringLiteral("inactive");
    ops.keepAwake.state.observedAt = at(2);
    // Only the active state carries a grant. It runs until two hours after the reference time,
    // which is 07:06:07.
    if (keepAwakeActive) {
        KeepAwakeGrant grant;
        grant.grantedUntil = VTTime::iso(referenceNow().addSecs(2 * 3600));
        grant.reason = QStringLiteral("Long test run");
        ops.keepAwake.state.grant = grant;
    }
    ops.sentinel.machineId = QStringLiteral("mac-1");
    ops.sentinel.presence = QStringLiteral("running");
    // This matches agentHealth()'s default version, so the sentinel and the local agent report the
    // same build.
    ops.sentinel.version = QStringLiteral("2.4.0");
    return ops;
}

inline LocalAgentHealth agentHealth(const QString& version = QStringLiteral("2.4.0")) {
    LocalAgentHealth health;
    health.ok = true;
    health.service = LocalAgentHealth::agentService();
    health.version = version;
    return health;
}

// A healthy shared Mac: signed in, running, online, a full reading, up to date.
inline void healthyMac(TestStore& store, bool keepAwakeActive = false) {
    // The user is set first, and sharedLocal takes its owner id from that same default user.
    store.setUser(StoreFixture::defaultUser());
    store.setLocal(sharedLocal(StoreFixture::defaultUser()));
    store.setAgentHealth(agentHealth());
    store.setHelperJob(LocalJobState::running);
    store.setMachine(onlineMachine());
    store.setOps(fullOps(keepAwakeActive));
    store.setConnection(ConnectionState::online);
    store.setLoginItemState(LoginItemState::enabled);
    // The release was checked 40 minutes before the reference time.
    store.setRelease(ReleaseState::upToDate(referenceNow().addSecs(-40 * 60)));
}

} // namespace veltrune::test::dashboard
