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
inline QString at(int minutesBefore) { return VTTime::iso(referenceNow().addSecs(-60LL * minutesBefore)); }

// The local agent of a shared Mac of the signed-in user, running and connected.
inline LocalAgentStatus sharedLocal(const HostedUser& user) {
    LocalAgentStatus local;
    local.installed = true;
    local.loaded = true;
    local.enrolled = true;
    local.connectivity = QStringLiteral("connected");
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
    machine.lastSeenAt = at(1);
    return machine;
}

inline MachineTelemetry fullReading() {
    MachineTelemetry reading;
    reading.powerSource = QStringLiteral("battery");
    reading.batteryPercent = 82;
    reading.charging = false;
    reading.diskFreeBytes = 212LL * 1000 * 1000 * 1000;
    reading.diskTotalBytes = 994LL * 1000 * 1000 * 1000;
    reading.thermalState = QStringLiteral("nominal");
    reading.temperatureCelsius = 47.5;
    reading.cpuPercent = 12.5;
    reading.memoryPercent = 63.2;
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
    ops.keepAwake.minDurationSeconds = 15 * 60;
    ops.keepAwake.maxDurationSeconds = 12 * 3600;
    ops.keepAwake.state.kind = keepAwakeActive ? QStringLiteral("active") : QStringLiteral("inactive");
    ops.keepAwake.state.observedAt = at(2);
    if (keepAwakeActive) {
        KeepAwakeGrant grant;
        grant.grantedUntil = VTTime::iso(referenceNow().addSecs(2 * 3600));
        grant.reason = QStringLiteral("Long test run");
        ops.keepAwake.state.grant = grant;
    }
    ops.sentinel.machineId = QStringLiteral("mac-1");
    ops.sentinel.presence = QStringLiteral("running");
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
    store.setUser(StoreFixture::defaultUser());
    store.setLocal(sharedLocal(StoreFixture::defaultUser()));
    store.setAgentHealth(agentHealth());
    store.setHelperJob(LocalJobState::running);
    store.setMachine(onlineMachine());
    store.setOps(fullOps(keepAwakeActive));
    store.setConnection(ConnectionState::online);
    store.setLoginItemState(LoginItemState::enabled);
    store.setRelease(ReleaseState::upToDate(referenceNow().addSecs(-40 * 60)));
}

inline DeviceSession device(const QString& id, const QString& name, const QString& platform, int minutesAgo,
                            bool current = false, bool revocable = true, std::vector<QString> signals = {}) {
    DeviceSession session;
    session.id = id;
    session.deviceId = QStringLiteral("device-") + id;
    session.deviceName = name;
    session.platform = platform;
    session.createdAt = at(minutesAgo + 60 * 24 * 3);
    session.expiresAt = VTTime::iso(referenceNow().addDays(30));
    session.current = current;
    session.revision = QStringLiteral("r1");
    session.risk.signals = std::move(signals);
    session.risk.lastActiveAt = at(minutesAgo);
    session.revocable = revocable;
    return session;
}

// Twelve signed-in devices: this Mac first, phones, browsers, a Telegram link and one the app
// does not know.
inline DeviceSessionList twelveDevices() {
    DeviceSessionList list;
    list.revision = QStringLiteral("devices-1");
    list.sessions = {
        device("s1", "Ada's MacBook Pro", "macos", 0, true, false),
        device("s2", "Ada's iPhone", "ios", 3),
        device("s3", "Pixel 8", "android", 45, false, true, {QStringLiteral("new_device")}),
        device("s4", "Firefox on Linux", "web", 120),
        device("s5", "iPad Air", "ios", 60 * 26),
        device("s6", "Chrome on Windows", "web", 60 * 24 * 5, false, true, {QStringLiteral("inactive_for_30_days")}),
        device("s7", "Telegram", "telegram", 15, false, false),
        device("s8", "Work iPhone", "ios", 8, false, true,
               {QStringLiteral("never_used_second_factor"), QStringLiteral("delegated_without_second_factor")}),
        device("s9", "Safari on Mac", "web", 300),
        device("s10", "Galaxy Tab", "android", 60 * 24 * 12, false, true, {QStringLiteral("expiring_soon")}),
        device("s11", "Vision headset", "visionos", 600),
        device("s12", "Edge on Windows", "web", 60 * 24 * 2),
    };
    return list;
}

inline SetupCommandSummary setupCommand(const QString& id, const QString& name, const QString& state,
                                        int createdMinutesAgo, int expiresInMinutes) {
    SetupCommandSummary command;
    command.id = id;
    command.revision = QStringLiteral("r1");
    command.state = state;
    command.scope.machineName = name;
    command.createdAt = at(createdMinutesAgo);
    command.expiresAt = VTTime::iso(referenceNow().addSecs(60LL * expiresInMinutes));
    return command;
}

inline std::vector<SetupCommandSummary> threeSetupCommands() {
    return {setupCommand("t1", "build-server", "pending", 2, 13),
            setupCommand("t2", "Home lab", "redeemed", 60 * 5, -60 * 5 + 15),
            setupCommand("t3", "Old VPS", "expired", 60 * 24 * 2, -60 * 24 * 2 + 15)};
}

inline AccountSecuritySummary fullSecurity() {
    AccountSecuritySummary security;
    security.revision = QStringLiteral("sec-1");
    security.secondFactorEnabled = true;
    security.passkeys = {{QStringLiteral("pk1"), QStringLiteral("MacBook Pro")},
                         {QStringLiteral("pk2"), QStringLiteral("iPhone")}};
    security.totp = AccountSecuritySummary::Totp{at(60 * 24 * 40)};
    security.recoveryCodes = {10, 3};
    security.passwordHashUpgrade = QStringLiteral("rehash_required");
    security.activeSessionCount = 12;
    return security;
}

} // namespace veltrune::test::dashboard
