/*
 * Checks SetupStore state that needs no network flow: every initial value, what the store reads
 * from defaults and the login item when it is created, how the completed-steps text decodes, how
 * change announcements coalesce, the form setters, the sleep duration conversion and cancellation,
 * hiding the pairing sheet, and the format of fresh keys. Each test builds a StoreFixture whose
 * fakes stand in for the transport, agent, defaults and login item. Fixture values must be set
 * before store() is first called, because the store reads them when it is created. settle() turns
 * the event loop so that deferred change signals get delivered.
 */
#include "hosted/client/Cancelled.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <cmath>
#include <limits>

using namespace veltrune;
using namespace veltrune::test;

class StoreStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newStore();
    void initialiserReadsDefaultsAndLoginItem();
    void decodeCompleted_data();
    void decodeCompleted();
    void everyAssignmentAnnouncesOnceCoalesced();
    void screensWriteTheFormAndClearTheSheets();
    void sleepNanoseconds_data();
    void sleepNanoseconds();
    void defaultSleepThrowsWhenCancelled();
    void controllableSleepRecordsAndCancels();
    void hidePairingKeepsTheConnectedDevice();
    void freshKeysAreLowerCaseUuids();
};

// Pins every observable field of a new store, then checks that construction issued no request, no
// agent call and no task.
void StoreStateTest::newStore() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    QCOMPARE(store.phase(), AppPhase::launching);
    QCOMPARE(store.step(), SetupStep::welcome);
    QVERIFY(store.completed().isEmpty());
    QCOMPARE(store.accountMode(), AccountMode::create);
    QCOMPARE(store.accountStage(), AccountStage::form());
    QVERIFY(store.name().isEmpty() && store.email().isEmpty() && store.password().isEmpty());
    QVERIFY(!store.user());
    QCOMPARE(store.everSignedIn(), false);
    QCOMPARE(store.connection(), ConnectionState::unknown);
    // Absent, not false, until the first health check.
    QVERIFY(!store.signUpAvailable().has_value());
    QCOMPARE(store.sessionUnreadable(), false);
    QVERIFY(!store.local() && !store.agentHealth());
    QCOMPARE(store.helperJob(), LocalJobState::unknown);
    QVERIFY(!store.machine() && !store.ops() && !store.devices() && !store.security());
    QVERIFY(store.providers().empty() && store.setupCommands().empty());
    QVERIFY(!store.mintedCommand() && !store.notificationSettings());
    QCOMPARE(store.pairing(), PairingState());
    QCOMPARE(store.release(), ReleaseState::idle());
    QCOMPARE(store.loginItemState(), LoginItemState::disabled);
    QCOMPARE(store.enrollment(), EnrollmentState::idle());
    QVERIFY(!store.setUpFailure() && !store.resendAvailableAt() && !store.lastUpdated());
    QCOMPARE(store.emailConfirmed(), false);
    QVERIFY(store.activities().isEmpty());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(!store.toast() && !store.stepUp() && !store.signedOutNotice());
    QVERIFY(store.stepUpHosts().isEmpty());
    // Construction starts nothing.
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(fixture.agent->calls().empty());
    QCOMPARE(store.runningTasks(), std::size_t(0));
}

void StoreStateTest::initialiserReadsDefaultsAndLoginItem() {
    StoreFixture fixture;
    // Steps 0, 1, 2 and 5 decode to welcome, account, thisMac and stayAvailable.
    fixture.defaults->setText(QStringLiteral("0,1,2,5"), QStringLiteral("veltrune.setup.completed"));
    fixture.defaults->setFlag(true, QStringLiteral("veltrune.hosted.everSignedIn"));
    fixture.loginItem->current = LoginItemState::requiresApproval;
    TestStore& store = fixture.store();
    QCOMPARE(store.completed(),
             (QSet<SetupStep>{SetupStep::welcome, SetupStep::account, SetupStep::thisMac, SetupStep::stayAvailable}));
    QCOMPARE(store.everSignedIn(), true);
    QCOMPARE(store.loginItemState(), LoginItemState::requiresApproval);
}

// The rows show the rules decodeCompleted follows. No text and empty text both give the empty set,
// and empty pieces and duplicates are dropped. A plus or minus sign is accepted, so "-0" yields 0
// while "-1" is out of range. Values from 0 to 7 are kept and 8 is not. A piece with junk or
// surrounding spaces is rejected whole, so " 1,2 ,3" keeps only 3.
void StoreStateTest::decodeCompleted_data() {
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<QList<int>>("steps");
    QTest::addRow("none") << std::optional<QString>() << QList<int>{};
    QTest::addRow("empty") << std::optional<QString>(QString()) << QList<int>{};
    QTest::addRow("sorted") << std::optional<QString>(QStringLiteral("0,1,2")) << QList<int>{0, 1, 2};
    QTest::addRow("empty pieces and duplicates") << std::optional<QString>(QStringLiteral(",3,,3,7,"))
                                                 << QList<int>{3, 7};
    QTest::addRow("signs") << std::optional<QString>(QStringLiteral("+4,-0,-1")) << QList<int>{0, 4};
    QTest::addRow("out of range and junk") << std::optional<QString>(QStringLiteral("8,x,2a,6"))
                                           << QList<int>{6};
    QTest::addRow("spaces are not numbers") << std::optional<QString>(QStringLiteral(" 1,2 ,3")) << QList<int>{3};
}

void StoreStateTest::decodeCompleted() {
    QFETCH(std::optional<QString>, text);
    QFETCH(QList<int>, steps);
    QSet<SetupStep> expected;
    for (int raw : steps) {
        // Turns each raw position into its SetupStep so the whole decoded set is compared at once.
        expected.insert(static_cast<SetupStep>(raw));
    }
    QCOMPARE(SetupStore::decodeCompleted(text), expected);
}

// The announcement count rises on every assignment, even one that stores an equal value. The
// changed signal, though, waits for the event loop and then fires once for the whole batch: here
// three assignments give one signal.
void StoreStateTest::everyAssignmentAnnouncesOnceCoalesced() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    QSignalSpy changed(&store, &SetupStore::changed);
    const std::uint64_t before = store.announcements();
    const VTToastMessage toast(QStringLiteral("Saved"), QStringLiteral("checkmark"), VTRole::success);
    store.setToast(toast);
    store.setToast(toast);
    store.setConnection(ConnectionState::unknown);
    // Equal values announce too.
    QCOMPARE(store.announcements(), before + 3);
    QCOMPARE(store.toast(), std::optional(toast));
    // Nothing has been emitted yet, because the signal is deferred until the loop turns.
    QCOMPARE(changed.count(), 0);
    fixture.settle();
    QCOMPARE(changed.count(), 1);
    store.setName(QStringLiteral("Ada"));
    fixture.settle();
    QCOMPARE(changed.count(), 2);
}

// The form setters store their values unchanged, and the clear calls empty both the toast and the
// signed-out notice.
void StoreStateTest::screensWriteTheFormAndClearTheSheets() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setName(QStringLiteral("Ada"));
    store.setEmail(QStringLiteral("ada@example.com"));
    store.setPassword(QStringLiteral("correct horse"));
    store.setAccountMode(AccountMode::signIn);
    QCOMPARE(store.name(), QStringLiteral("Ada"));
    QCOMPARE(store.email(), QStringLiteral("ada@example.com"));
    QCOMPARE(store.password(), QStringLiteral("correct horse"));
    QCOMPARE(store.accountMode(), AccountMode::signIn);

    store.setToast(VTToastMessage(QStringLiteral("t"), QStringLiteral("s"), VTRole::info));
    store.setSignedOutNotice(SignedOutNotice(QStringLiteral("t"), QStringLiteral("m")));
    store.clearToast();
    store.clearSignedOutNotice();
    QVERIFY(!store.toast() && !store.signedOutNotice());
}

// The conversion multiplies seconds by 1e9 and truncates, so 1.5e-9 s becomes 1 ns. Zero, negative
// and NaN inputs give 0. A result past the 64-bit range saturates: 1e12 s is 1e21 ns, above
// roughly 1.8e19, so it gives the maximum.
void StoreStateTest::sleepNanoseconds_data() {
    QTest::addColumn<double>("seconds");
    QTest::addColumn<quint64>("nanoseconds");
    QTest::addRow("15 s") << 15.0 << quint64(15'000'000'000ULL);
    QTest::addRow("1.2 s") << 1.2 << quint64(1'200'000'000ULL);
    QTest::addRow("5 s") << 5.0 << quint64(5'000'000'000ULL);
    QTest::addRow("truncated") << 1e-9 * 1.5 << quint64(1);
    QTest::addRow("zero") << 0.0 << quint64(0);
    QTest::addRow("negative") << -3.0 << quint64(0);
    QTest::addRow("not a number") << std::nan("") << quint64(0);
    QTest::addRow("beyond 2^64 ns") << 1e12 << std::numeric_limits<quint64>::max();
}

void StoreStateTest::sleepNanoseconds() {
    QFETCH(double, seconds);
    QFETCH(quint64, nanoseconds);
    QCOMPARE(quint64(Environment::sleepNanoseconds(seconds)), nanoseconds);
}

// The default environment's sleep throws Cancelled when its token fires. The zero-delay timer
// cancels the token while runTask is already waiting on an hour-long sleep.
void StoreStateTest::defaultSleepThrowsWhenCancelled() {
    const Environment environment;
    CancelToken token;
    // A long sleep that the token ends at once.
    QTimer::singleShot(0, [token] { token.cancel(); });
    QVERIFY_THROWS_EXCEPTION(Cancelled, runTask(environment.sleep(3600, token)));
    // A token that has already fired.
    QVERIFY_THROWS_EXCEPTION(Cancelled, runTask(environment.sleep(3600, token)));
    // A short one ends by itself.
    runTask(environment.sleep(0, CancelToken()));
}

// ControllableSleep records each requested duration in order and holds every sleep until the test
// releases it. Here complete() reports true and lets the first sleep finish. The second sleep ends
// with Cancelled once its token is cancelled. After that nothing is waiting, and cancel() returns
// false.
void StoreStateTest::controllableSleepRecordsAndCancels() {
    ControllableSleep sleep;
    const Environment::Sleep function = sleep.function();
    auto first = function(15, CancelToken());
    CancelToken token;
    auto second = function(5, token);
    QCOMPARE(sleep.requested(), (std::vector<double>{15, 5}));
    QCOMPARE(sleep.waiting(), std::size_t(2));
    QVERIFY(sleep.complete());
    runTask(std::move(first));
    token.cancel();
    QVERIFY_THROWS_EXCEPTION(Cancelled, runTask(std::move(second)));
    QCOMPARE(sleep.waiting(), std::size_t(0));
    QVERIFY(!sleep.cancel());
}

// hidePairing resets every pairing field to its default except connectedDevice, which keeps the
// name of the device that joined.
void StoreStateTest::hidePairingKeepsTheConnectedDevice() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    PairingState shown;
    shown.visible = true;
    shown.link = QStringLiteral("veltrune://pair");
    shown.expiresAt = fixture.clock.now();
    shown.scanned = true;
    shown.connectedDevice = QStringLiteral("Ada's phone");
    store.setPairing(shown);
    store.hidePairing();
    PairingState hidden;
    hidden.connectedDevice = QStringLiteral("Ada's phone");
    QCOMPARE(store.pairing(), hidden);
}

// A fresh key is UUID text in lower case with hyphens, and two successive calls give different
// keys.
void StoreStateTest::freshKeysAreLowerCaseUuids() {
    const QString key = TestStore::freshKey();
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"))
                .match(key)
                .hasMatch());
    QVERIFY(key != TestStore::freshKey());
}

QTEST_GUILESS_MAIN(StoreStateTest)
#include "tst_StoreState.moc"
