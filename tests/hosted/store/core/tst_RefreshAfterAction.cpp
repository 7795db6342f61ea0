/*
 * Tests that a refresh whose answer arrives after an action on the same data finished does not
 * overwrite that action's result. Each test seeds a signed-in store and queues canned transport or
 * agent answers, in the order the requests are expected. One answer is held behind a `Latch` while
 * the refresh starts and stalls. The action then runs to completion against the later answers, the
 * latch opens, and the refresh finishes. The checks confirm that the action's values remain, while
 * a refresh sent after the action still shows its own answer.
 */
#include "tests/hosted/store/connect/EnrollmentSamples.h"
#include "tests/hosted/store/notifications/NotificationAnswers.h"
#include "tests/hosted/store/providers/ProviderAnswers.h"
#include "tests/support/Latch.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

using Running = RunningTask<>;

// Agent status for "mac-1" belonging to the default user, with only `browseAll` chosen by the
// caller; `false` and `true` stand for folder sharing off and on.
LocalAgentStatus localStatus(bool browseAll) {
    LocalAgentStatus status = samples::agentStatus(true, true, QStringLiteral("mac-1"), StoreFixture::defaultUser().id);
    status.browseAll = browseAll;
    return status;
}

// The default operations view with only the keep-awake state kind replaced, so the refresh and the
// action can be told apart by that kind.
MachineOpsView opsKeptAwake(const QString& kind) {
    MachineOpsView view = providers::ops({});
    view.keepAwake.state.kind = kind;
    return view;
}

// The keep-awake view alone, as the keep-awake requests answer.
QByteArray keepAwakeAnswer(const QString& kind) {
    // The fixed revision "k2" marks views written from this answer, so a test can check that the
    // action's answer is the one kept.
    const KeepAwakeView view = opsKeptAwake(kind).keepAwake;
    return JSONValue::object({
                                 {QStringLiteral("machineId"), view.machineId},
                                 {QStringLiteral("revision"), QStringLiteral("k2")},
                                 {QStringLiteral("state"),
                                  JSONValue::object({{QStringLiteral("kind"), view.state.kind},
                                                     {QStringLiteral("observedAt"), view.state.observedAt}})},
                                 {QStringLiteral("minDurationSeconds"), view.minDurationSeconds},
                                 {QStringLiteral("maxDurationSeconds"), view.maxDurationSeconds},
                                 {QStringLiteral("keepAwakeSupported"), view.keepAwakeSupported},
                                 {QStringLiteral("scheduledWakeSupported"), view.scheduledWakeSupported},
                             })
        .data();
}

// Signed in, this computer enrolled and listed, its operations view loaded.
TestStore& signedInStore(StoreFixture& fixture) {
    // Signs in before seeding local status, machine and operations, so the store holds every view
    // the refreshes and actions touch.
    TestStore& store = fixture.store();
    fixture.signIn();
    store.setLocal(localStatus(false));
    store.setMachine(providers::machine());
    store.setOps(opsKeptAwake(QStringLiteral("active")));
    return store;
}

} // namespace

// A refresh whose answer arrives after an action on the same data completed does not show over
// the action's result; the next refresh does.
class RefreshAfterActionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keepAwakeStoppedDuringARefresh();
    void foldersChangedDuringALocalRefresh();
    void providersRecheckedDuringARefresh();
    void availabilitySavedDuringALoad();
    void aRefreshSentAfterTheActionShows();
};

void RefreshAfterActionTest::keepAwakeStoppedDuringARefresh() {
    StoreFixture fixture;
    TestStore& store = signedInStore(fixture);
    Latch telemetry;
    fixture.transport().reply(200, samples::machineList({{QStringLiteral("mac-1"), QStringLiteral("online")}}));
    // The operations answer for the refresh is held until the telemetry latch opens; the idle
    // keep-awake answer is left for the stop action.
    fixture.transport().replyWhen(telemetry, 200, providers::answer(opsKeptAwake(QStringLiteral("active"))));
    fixture.transport().reply(200, keepAwakeAnswer(QStringLiteral("idle")));
    fixture.transport().reply(200, providers::answer(std::vector<ProviderInstallation>{}));

    // `Running` starts the refresh without awaiting it; `settle` then lets it run until it blocks
    // on the held answer.
    Running refreshing(store.refreshHosted());
    fixture.settle();
    // The stop action completes while the refresh is still waiting, and its idle state is shown at
    // once.
    runTask(store.stopKeepAwake());
    QCOMPARE(store.keepAwakeView()->state.kind, QStringLiteral("idle"));
    telemetry.open();
    // `QTRY_VERIFY` spins the event loop until the released refresh completes.
    QTRY_VERIFY(refreshing.done());
    fixture.settle();

    QCOMPARE(store.keepAwakeView()->state.kind, QStringLiteral("idle"));
    QCOMPARE(store.keepAwakeView()->revision, QStringLiteral("k2"));
    // The rest of the view is the refresh's.
    QCOMPARE(store.ops()->telemetry.powerState, QStringLiteral("awake"));
}

void RefreshAfterActionTest::foldersChangedDuringALocalRefresh() {
    StoreFixture fixture;
    TestStore& store = signedInStore(fixture);
    Latch statusing;
    // The agent holds its "status" reply until the latch opens, so the local refresh stalls while
    // "allow-all" answers the action.
    fixture.agent->holdUntil(QStringLiteral("status"), statusing);
    fixture.agent->answer(QStringLiteral("status"), localStatus(false));
    fixture.agent->answer(QStringLiteral("allow-all"), localStatus(true));

    Running refreshing(store.refreshLocal());
    fixture.settle();
    runTask(store.setShareAllFolders(true));
    QVERIFY(store.shareAllFolders());
    statusing.open();
    QTRY_VERIFY(refreshing.done());
    fixture.settle();

    // The late status said sharing was off, yet the action's result stays, and no service error is
    // raised.
    QVERIFY(store.shareAllFolders());
    QVERIFY(!store.error(StoreArea::service));
}

void RefreshAfterActionTest::providersRecheckedDuringARefresh() {
    StoreFixture fixture;
    TestStore& store = signedInStore(fixture);
    const auto stale = std::vector{providers::installation(QStringLiteral("p-1"), QStringLiteral("Codex"),
                                                            QStringLiteral("auth_required"))};
    const auto rechecked =
        std::vector{providers::installation(QStringLiteral("p-1"), QStringLiteral("Codex"), QStringLiteral("ready"))};
    store.setProviders(stale);
    Latch listing;
    fixture.transport().reply(200, samples::machineList({{QStringLiteral("mac-1"), QStringLiteral("online")}}));
    fixture.transport().reply(200, providers::answer(opsKeptAwake(QStringLiteral("active"))));
    // The refresh's provider list is held, so the stale "auth_required" list arrives only after
    // the recheck has shown "ready".
    fixture.transport().replyWhen(listing, 200, providers::answer(stale));
    fixture.transport().reply(200, "{}");
    fixture.transport().reply(200, providers::answer(rechecked));
    fixture.transport().reply(200, providers::answer(opsKeptAwake(QStringLiteral("active"))));

    Running refreshing(store.refreshHosted());
    fixture.settle();
    runTask(store.recheckProviders());
    QCOMPARE(store.providers(), rechecked);
    listing.open();
    QTRY_VERIFY(refreshing.done());
    fixture.settle();

    QCOMPARE(store.providers(), rechecked);
}

void RefreshAfterActionTest::availabilitySavedDuringALoad() {
    using namespace veltrune::test::notifications;
    StoreFixture fixture;
    TestStore& store = signedInStore(fixture);
    const std::vector<QString> kinds{offline, asleep, online};
    const NotificationSettingsSummary before = settings(false, {}, kinds);
    const NotificationSettingsSummary saved =
        settings(true, {preference(offline, true), preference(asleep, true), preference(online, true)}, kinds,
                 QStringLiteral("r2"));
    store.setNotificationSettings(before);
    Latch loading;
    // The load's answer carries the old settings and is held; the saved settings with revision
    // "r2" answer the save action.
    fixture.transport().replyWhen(loading, 200, answer(before));
    fixture.transport().reply(200, answer(saved));

    Running refreshing(store.loadNotificationSettings());
    fixture.settle();
    runTask(store.setTellMeAboutAvailability(true));
    QCOMPARE(store.notificationSettings(), std::optional(saved));
    loading.open();
    QTRY_VERIFY(refreshing.done());
    fixture.settle();

    QCOMPARE(store.notificationSettings(), std::optional(saved));
}

// Only answers to requests sent before the action completed are held back.
void RefreshAfterActionTest::aRefreshSentAfterTheActionShows() {
    StoreFixture fixture;
    TestStore& store = signedInStore(fixture);
    // The action's answer is queued first because the action runs to completion before the refresh
    // sends anything.
    fixture.transport().reply(200, keepAwakeAnswer(QStringLiteral("idle")));
    fixture.transport().reply(200, samples::machineList({{QStringLiteral("mac-1"), QStringLiteral("online")}}));
    fixture.transport().reply(200, providers::answer(opsKeptAwake(QStringLiteral("active"))));
    fixture.transport().reply(200, providers::answer(std::vector<ProviderInstallation>{}));

    runTask(store.stopKeepAwake());
    QCOMPARE(store.keepAwakeView()->state.kind, QStringLiteral("idle"));
    runTask(store.refreshHosted());
    // This refresh was sent after the action completed, so its "active" state replaces the
    // action's "idle".
    QCOMPARE(store.keepAwakeView()->state.kind, QStringLiteral("active"));
}

QTEST_GUILESS_MAIN(RefreshAfterActionTest)
#include "tst_RefreshAfterAction.moc"
