/*
 * Checks the derived values a store computes from its records, the local agent status, the
 * fixture's environment and its defaults storage. Small builders in the anonymous namespace make
 * records that share the machine id mac-1, so each test sets only the fields it varies. Each test
 * builds a fresh StoreFixture and pushes records through the store's setters. It then compares the
 * answers with literal values or with what the VTStatus functions return for the same inputs, so
 * several tests fix which inputs the store passes on rather than the wording of the result. The
 * device id tests read and write the fixture's defaults directly to see what the store stored.
 */
#include "hosted/format/VTTime.h"
#include "hosted/status/VTStatus.h"
#include "tests/support/StoreFixture.h"

#include <QRegularExpression>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// An installed, loaded, online agent; only enrollment and owner vary, matching the columns of
// safeToClose.
LocalAgentStatus agent(bool enrolled, std::optional<QString> ownerId) {
    LocalAgentStatus status;
    status.installed = true;
    status.loaded = true;
    status.enrolled = enrolled;
    status.connectivity = QStringLiteral("online");
    status.machineId = QStringLiteral("mac-1");
    status.ownerId = std::move(ownerId);
    return status;
}

// The record's name deliberately differs from the fixture's macName so the name tests can tell
// which source the store used.
MachineView machine(const QString& availability, std::optional<QString> lastSeenAt = std::nullopt) {
    return MachineView{QStringLiteral("mac-1"), QStringLiteral("Studio on the service"), QStringLiteral("macos"),
                       QStringLiteral("r1"), availability, std::move(lastSeenAt)};
}

MachineOpsView ops(const QString& powerState, std::optional<QString> lastSeenAt,
                   std::optional<QString> expectedWakeAt = std::nullopt) {
    MachineOpsView view;
    view.telemetry.machineId = QStringLiteral("mac-1");
    view.telemetry.powerState = powerState;
    view.telemetry.lastSeenAt = std::move(lastSeenAt);
    view.telemetry.expectedWakeAt = std::move(expectedWakeAt);
    return view;
}

ProviderInstallation provider(const QString& id, const QString& health) {
    ProviderInstallation installation;
    installation.id = id;
    installation.health = health;
    return installation;
}

ProviderAuthView auth(const QString& installationId, const QString& status) {
    ProviderAuthView view;
    view.providerInstallationId = installationId;
    view.state.status = status;
    return view;
}

// Parses the same way the expected value in phoneStatusPrefersTheRecordsLastSeen parses the chosen
// time.
std::optional<QDateTime> at(const char* text) {
    return VTTime::parse(QString::fromLatin1(text));
}

} // namespace

// The values the screens read instead of the raw records.
class StatusSummariesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signedIn();
    void safeToClose_data();
    void safeToClose();
    void readyProviderCountCountsOnlyReady();
    void thisMacStatusUsesTheAgentAndTheRecord();
    void phoneStatusWithoutRecordsIsUnknown();
    void phoneStatusPrefersTheRecordsLastSeen_data();
    void phoneStatusPrefersTheRecordsLastSeen();
    void macNameFollowsTheRecord();
    void environmentValues();
    void authForAnInstallation();
    void deviceIdIsCreatedOnce();
    void deviceFieldsUseTheComputersOwnName();
};

void StatusSummariesTest::signedIn() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // A fresh fixture has no user, and setting one is enough to count as signed in.
    QVERIFY(!store.signedIn());
    store.setUser(StoreFixture::defaultUser());
    QVERIFY(store.signedIn());
}

// The expected value is true only when all three hold: the agent is enrolled, its owner is user-1
// (the id the "mine" rows treat as the default user's), and the thisMac step is completed.
void StatusSummariesTest::safeToClose_data() {
    QTest::addColumn<std::optional<QString>>("owner");
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<bool>("thisMacDone");
    QTest::addColumn<bool>("expected");

    const std::optional<QString> mine = QStringLiteral("user-1");
    QTest::addRow("enrolled and connected") << mine << true << true << true;
    QTest::addRow("enrolled for another user") << std::optional(QStringLiteral("user-2")) << true << true << false;
    QTest::addRow("not enrolled") << mine << false << true << false;
    QTest::addRow("enrolled before the step was done") << mine << true << false << false;
}

void StatusSummariesTest::safeToClose() {
    QFETCH(std::optional<QString>, owner);
    QFETCH(bool, enrolled);
    QFETCH(bool, thisMacDone);
    QFETCH(bool, expected);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setUser(StoreFixture::defaultUser());
    store.setLocal(agent(enrolled, owner));
    // The false case completes account instead of leaving the set empty, showing that a different
    // completed step does not count.
    store.setCompleted(thisMacDone ? QSet<SetupStep>{SetupStep::thisMac} : QSet<SetupStep>{SetupStep::account});
    QCOMPARE(store.safeToClose(), expected);
}

void StatusSummariesTest::readyProviderCountCountsOnlyReady() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    QCOMPARE(store.readyProviderCount(), 0);
    // Only the exact text "ready" counts: e differs in case and f has a trailing space, so a and g
    // give 2.
    store.setProviders({provider(QStringLiteral("a"), QStringLiteral("ready")),
                        provider(QStringLiteral("b"), QStringLiteral("auth_required")),
                        provider(QStringLiteral("c"), QStringLiteral("unknown")),
                        provider(QStringLiteral("d"), QStringLiteral("unavailable")),
                        provider(QStringLiteral("e"), QStringLiteral("Ready")),
                        provider(QStringLiteral("f"), QStringLiteral("ready ")),
                        provider(QStringLiteral("g"), QStringLiteral("ready"))});
    QCOMPARE(store.readyProviderCount(), 2);
}

void StatusSummariesTest::thisMacStatusUsesTheAgentAndTheRecord() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // With neither agent nor record, the store passes nullopt for both to VTStatus::thisMac.
    QCOMPARE(store.thisMacStatus(), VTStatus::thisMac(std::nullopt, std::nullopt));
    store.setLocal(agent(true, QStringLiteral("user-1")));
    QCOMPARE(store.thisMacStatus(), VTStatus::thisMac(agent(true, QStringLiteral("user-1")), std::nullopt));
    store.setMachine(machine(QStringLiteral("needs_attention")));
    QCOMPARE(store.thisMacStatus(),
             VTStatus::thisMac(agent(true, QStringLiteral("user-1")), QStringLiteral("needs_attention")));
    // An availability the status code does not recognise turns into an update-required status
    // rather than an error.
    store.setMachine(machine(QStringLiteral("teleported")));
    QVERIFY(store.thisMacStatus().isUpdateRequired());
}

void StatusSummariesTest::phoneStatusWithoutRecordsIsUnknown() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    QCOMPARE(store.phoneStatus().label(), QStringLiteral("Unknown"));
    // The power state alone names no availability either.
    store.setOps(ops(QStringLiteral("asleep"), QStringLiteral("2025-01-01T00:00:00Z")));
    QCOMPARE(store.phoneStatus().label(), QStringLiteral("Unknown"));
}

void StatusSummariesTest::phoneStatusPrefersTheRecordsLastSeen_data() {
    QTest::addColumn<std::optional<QString>>("recordSeen");
    QTest::addColumn<std::optional<QString>>("telemetrySeen");
    QTest::addColumn<std::optional<QString>>("used");

    const std::optional<QString> earlier = QStringLiteral("2024-12-31T23:10:00Z");
    const std::optional<QString> later = QStringLiteral("2024-12-31T23:55:00Z");
    // The record's last-seen time wins even when the telemetry reports a later one.
    QTest::addRow("the record's, though the telemetry's is later") << earlier << later << earlier;
    QTest::addRow("the telemetry's when the record has none") << std::optional<QString>() << later << later;
    // The record's text is kept even though it cannot be parsed; the telemetry time is used only
    // when the record has no value at all.
    QTest::addRow("an unparsable record time is not replaced")
        << std::optional(QStringLiteral("yesterday")) << later << std::optional(QStringLiteral("yesterday"));
    QTest::addRow("none") << std::optional<QString>() << std::optional<QString>() << std::optional<QString>();
}

void StatusSummariesTest::phoneStatusPrefersTheRecordsLastSeen() {
    QFETCH(std::optional<QString>, recordSeen);
    QFETCH(std::optional<QString>, telemetrySeen);
    QFETCH(std::optional<QString>, used);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setMachine(machine(QStringLiteral("offline"), recordSeen));
    store.setOps(ops(QStringLiteral("online"), telemetrySeen, QStringLiteral("2025-01-01T06:00:00Z")));
    // Availability comes from the record, power state and expected wake time from the telemetry,
    // and now from the fixture clock, so the status is reproducible.
    const VTStatusValue expected = VTStatus::machine(QStringLiteral("offline"), QStringLiteral("online"),
                                                     at("2025-01-01T06:00:00Z"), VTTime::parse(used),
                                                     fixture.clock.now());
    QCOMPARE(store.phoneStatus(), expected);
    // The record's "offline" decides the label even though the telemetry power state says online.
    QCOMPARE(store.phoneStatus().label(), QStringLiteral("Offline"));
}

void StatusSummariesTest::macNameFollowsTheRecord() {
    StoreFixture fixture;
    fixture.macName = QStringLiteral("Ada's Mac");
    TestStore& store = fixture.store();
    // With no machine record, the name is the fixture's computer name.
    QCOMPARE(store.macName(), QStringLiteral("Ada's Mac"));
    store.setMachine(machine(QStringLiteral("online")));
    // Once a record exists, its name replaces the computer's own name.
    QCOMPARE(store.macName(), QStringLiteral("Studio on the service"));
    // The record goes (the Mac was removed): back to the computer's own name.
    store.setMachine(std::nullopt);
    QCOMPARE(store.macName(), QStringLiteral("Ada's Mac"));
}

void StatusSummariesTest::environmentValues() {
    StoreFixture fixture;
    fixture.appVersion = QStringLiteral("2.4.1");
    fixture.passkeys->available = true;
    TestStore& store = fixture.store();
    QCOMPARE(store.appVersion(), QStringLiteral("2.4.1"));
    QVERIFY(store.passkeysAvailable());
    // The store reads passkey availability from the fixture on every call, since the change made
    // after the store was built shows up at once.
    fixture.passkeys->available = false;
    QVERIFY(!store.passkeysAvailable());
}

void StatusSummariesTest::authForAnInstallation() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    const ProviderInstallation codex = provider(QStringLiteral("pi_codex"), QStringLiteral("ready"));
    // Without ops there is no auth entry for any installation.
    QVERIFY(!store.auth(codex));
    MachineOpsView view = ops(QStringLiteral("awake"), std::nullopt);
    view.providers = {auth(QStringLiteral("pi_claude"), QStringLiteral("authenticated")),
                      auth(QStringLiteral("pi_codex"), QStringLiteral("expired")),
                      auth(QStringLiteral("pi_codex"), QStringLiteral("authenticated"))};
    store.setOps(view);
    // The first entry whose installation id matches wins, so the earlier expired entry is returned
    // rather than the later authenticated one.
    QCOMPARE(store.auth(codex), std::optional(auth(QStringLiteral("pi_codex"), QStringLiteral("expired"))));
    QVERIFY(!store.auth(provider(QStringLiteral("pi_gemini"), QStringLiteral("ready"))));
}

void StatusSummariesTest::deviceIdIsCreatedOnce() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    const QString key = QStringLiteral("veltrune.hosted.deviceId");
    // The key is absent before the first call. The first call then creates a lowercase hyphenated
    // 8-4-4-4-12 hex id, stores it under the key, and returns the same value on later calls.
    QVERIFY(!fixture.defaults->text(key));
    const QString first = store.deviceId();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                .match(first)
                .hasMatch());
    QCOMPARE(fixture.defaults->text(key), std::optional(first));
    QCOMPARE(store.deviceId(), first);
    // A stored identity is returned as it is.
    fixture.defaults->setText(QStringLiteral("Kept-As-Stored"), key);
    QCOMPARE(store.deviceId(), QStringLiteral("Kept-As-Stored"));
    QCOMPARE(fixture.defaults->text(key), std::optional(QStringLiteral("Kept-As-Stored")));
}

void StatusSummariesTest::deviceFieldsUseTheComputersOwnName() {
    StoreFixture fixture;
    fixture.macName = QStringLiteral("Ada's Mac");
    TestStore& store = fixture.store();
    store.setMachine(machine(QStringLiteral("online")));
    // deviceName comes from the computer's own name, not the record's "Studio on the service".
    const JSONValue::Object fields = store.deviceFields();
    // The id is read from defaults only after deviceFields ran, so the call itself created and
    // stored it.
    const QString id = *fixture.defaults->text(QStringLiteral("veltrune.hosted.deviceId"));
    QCOMPARE(JSONValue(fields).canonical(),
             QStringLiteral("{\"deviceId\":\"%1\",\"deviceName\":\"Ada's Mac\",\"platform\":\"macos\"}").arg(id));
    // A second call gives equal fields because the stored id is reused rather than generated
    // again.
    QCOMPARE(JSONValue(store.deviceFields()), JSONValue(fields));
}

QTEST_GUILESS_MAIN(StatusSummariesTest)
#include "tst_StatusSummaries.moc"
