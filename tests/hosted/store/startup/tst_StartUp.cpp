/*
 * Qt Test cases that run the store's start() against a StoreFixture of fakes and check which phase
 * and setup step the app opens on, what start-up asks the agent and the hosted service, and how
 * the store reacts when the hosted session ends. Each test first queues the transport answers in
 * the order start-up consumes them: health, then the machine list when a session is restored, then
 * anything later. It also sets the defaults flags and the agent's status. It then drives start()
 * to completion with runTask and inspects the store. Later tests cover re-entry while start-up is
 * suspended, the relocation stop, a failed runtime install, and the session-change callback the
 * store installs on the HostedAPI. That callback is exercised after start-up, while a sign-out
 * activity runs, once the store is discarded, and when a refused renewal ends the session in the
 * refresh loop.
 */
#include "hosted/client/KeychainError.h"
#include "hosted/client/TransportError.h"
#include "tests/hosted/store/startup/StartUpAnswers.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// A saved session the keychain cannot read.
class UnreadableVault : public SessionVault {
public:
    // Restoring the session fails with a KeychainError rather than finding no session, so start-up
    // must tell an unreadable vault apart from an empty one; saving is a no-op.
    std::optional<HostedSession> load() override { throw KeychainError::unreadable(-25293); }
    void save(const std::optional<HostedSession>&) override {}
};

// How the vault starts in a row: empty, holding the fixture's session, or unreadable through
// UnreadableVault.
enum class Saved { none, session, unreadable };

// Where in start-up and the refresh after it the service ends every session.
enum class EndedAt { beforeTheMachineList, betweenTheMachineAnswers, afterStartUp };

// A 401 body that refuses a hosted request's token; the next body refuses the renewal that
// follows, which ends the session for good.
const QByteArray refusedToken("{\"code\":\"authentication_required\"}");
const QByteArray refusedRenewal("{\"code\":\"invalid_refresh_token\"}");

// Joins each step's raw value with commas, the form written under the completed-steps defaults
// key; two steps with raw values 3 and 5 give "3,5".
QString stepsText(std::initializer_list<SetupStep> steps) {
    QStringList raw;
    for (SetupStep step : steps) {
        raw.append(QString::number(SetupSteps::rawValue(step)));
    }
    return raw.join(QLatin1Char(','));
}

// Paths of every request the fake transport recorded, in send order, kept fully encoded so escaped
// segments compare as they went out.
QStringList paths(const FakeTransport& transport) {
    QStringList seen;
    for (const URLRequest& request : transport.requests()) {
        seen.append(request.url.path(QUrl::FullyEncoded));
    }
    return seen;
}

} // namespace

// Registering these types lets them be QTest data columns and be read back with QFETCH.
Q_DECLARE_METATYPE(Saved)
Q_DECLARE_METATYPE(EndedAt)
Q_DECLARE_METATYPE(AppPhase)
Q_DECLARE_METATYPE(SetupStep)

// Start-up: what it restores and reads, and where the app opens.
class StartUpTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWhereTheUserLeftOff_data();
    void opensWhereTheUserLeftOff();
    void connectingStartsWhenNotEnrolled();
    void relocatingStopsEverything();
    void startsOnce();
    void failedInstallationIsShownAndStartGoesOn();
    void sessionEndingElsewhereSignsOut();
    void sessionEndingDuringSignOutIsLeftToIt_data();
    void sessionEndingDuringSignOutIsLeftToIt();
    void sessionChangeAfterTheStoreWentIsIgnored();
    void sessionEndedAroundStartUpIsNoticedByTheNextHostedRequest_data();
    void sessionEndedAroundStartUpIsNoticedByTheNextHostedRequest();
};

// Each row gives the vault state, the everSignedIn, finished and completed-steps defaults, and
// whether the agent reports enrollment, then the expected phase, step, account mode and number of
// detached tasks. Without a readable session, everSignedIn alone picks between welcome with create
// and account with signIn. With a session, the finished flag opens the dashboard. Otherwise the
// app opens on the first step not yet completed.
void StartUpTest::opensWhereTheUserLeftOff_data() {
    QTest::addColumn<Saved>("saved");
    QTest::addColumn<bool>("everSignedIn");
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<QString>("completed");
    QTest::addColumn<AppPhase>("phase");
    QTest::addColumn<SetupStep>("step");
    QTest::addColumn<AccountMode>("mode");
    QTest::addColumn<int>("tasksStarted");

    QTest::addRow("unreadable vault, first use")
        << Saved::unreadable << false << false << false << QString() << AppPhase::setup << SetupStep::welcome
        << AccountMode::create << 0;
    QTest::addRow("unreadable vault, signed in before")
        << Saved::unreadable << true << false << false << QString() << AppPhase::setup << SetupStep::account
        << AccountMode::signIn << 0;
    QTest::addRow("nobody signed in, first use")
        << Saved::none << false << true << true << QString() << AppPhase::setup << SetupStep::welcome
        << AccountMode::create << 0;
    QTest::addRow("finished") << Saved::session << true << true << true << QString() << AppPhase::dashboard
                              << SetupStep::done << AccountMode::create << 0;
    // Welcome and account are completed but the agent is not enrolled, so the app opens on thisMac
    // and connecting starts as one detached task.
    QTest::addRow("not enrolled: connect starts") << Saved::session << true << false << false
                                                  << stepsText({SetupStep::welcome, SetupStep::account})
                                                  << AppPhase::setup << SetupStep::thisMac << AccountMode::create << 1;
    // Folders and providers are completed, so the next step, stayAvailable, opens and starts its
    // own work.
    QTest::addRow("folders and providers done")
        << Saved::session << true << true << false << stepsText({SetupStep::folders, SetupStep::providers})
        << AppPhase::setup << SetupStep::stayAvailable << AccountMode::create << 1;
    // Every step is completed but the finished flag is false, so setup reopens on done rather than
    // the dashboard, and nothing starts.
    QTest::addRow("all done but not finished")
        << Saved::session << true << true << false
        << stepsText({SetupStep::folders, SetupStep::providers, SetupStep::stayAvailable, SetupStep::phone,
                      SetupStep::done})
        << AppPhase::setup << SetupStep::done << AccountMode::create << 0;
}

void StartUpTest::opensWhereTheUserLeftOff() {
    QFETCH(Saved, saved);
    QFETCH(bool, everSignedIn);
    QFETCH(bool, enrolled);
    QFETCH(bool, finished);
    QFETCH(QString, completed);
    QFETCH(AppPhase, phase);
    QFETCH(SetupStep, step);
    QFETCH(AccountMode, mode);
    QFETCH(int, tasksStarted);

    StoreFixture fixture;
    // The unreadable row replaces the fixture's API with one built on UnreadableVault and its own
    // FakeTransport. Its health answer must therefore be queued on that transport, which is also
    // why the later path checks skip this row.
    if (saved == Saved::session) {
        fixture.vault->session = StoreFixture::session();
    } else if (saved == Saved::unreadable) {
        auto transport = std::make_unique<FakeTransport>();
        FakeTransport* fake = transport.get();
        fixture.api = std::make_shared<HostedAPI>(QUrl(QStringLiteral("https://api.veltrune.test")),
                                                  std::move(transport), std::make_shared<UnreadableVault>(),
                                                  fixture.defaults, fixture.clock.function());
        fake->reply(200, healthAnswer(true, true));
    }
    // Answers are consumed in order: health first, then, for a restored session only, an empty
    // machine list.
    if (saved != Saved::unreadable) {
        fixture.transport().reply(200, healthAnswer(true, true));
        if (saved == Saved::session) {
            fixture.transport().reply(200, listAnswer({}));
        }
    }
    fixture.defaults->setFlag(everSignedIn, QStringLiteral("veltrune.hosted.everSignedIn"));
    fixture.defaults->setFlag(finished, QStringLiteral("veltrune.setup.finished"));
    fixture.defaults->setText(completed, QStringLiteral("veltrune.setup.completed"));
    // Enrolled rows report machine mac-1 owned by user-1, and the others report no owner.
    fixture.agent->defaultStatus = agentStatus(enrolled, QStringLiteral("mac-1"),
                                               enrolled ? std::optional(QStringLiteral("user-1")) : std::nullopt);
    TestStore& store = fixture.store();

    runTask(store.start());

    QCOMPARE(store.phase(), phase);
    QCOMPARE(store.step(), step);
    QCOMPARE(store.accountMode(), mode);
    QCOMPARE(store.sessionUnreadable(), saved == Saved::unreadable);
    QCOMPARE(store.user().has_value(), saved == Saved::session);
    if (saved == Saved::session) {
        QCOMPARE(store.email(), StoreFixture::defaultUser().email);
        QCOMPARE(store.enrollment().is<EnrollmentState::Connected>(), enrolled);
    }
    // Only the step's own work starts; the dashboard and the account steps start none.
    QCOMPARE(store.detachedTasks(), std::uint64_t(tasksStarted));
    // Start-up asks the agent once; a step's own work (connecting, providers) may ask more after it.
    const QStringList commands = fixture.agent->commands();
    // When a step started work, only the first agent command must be "status"; later commands
    // belong to that work.
    QCOMPARE(tasksStarted == 0 ? commands : commands.mid(0, 1), QStringList{QStringLiteral("status")});
    QCOMPARE(store.connection(), ConnectionState::online);
    QCOMPARE(store.signUpAvailable(), std::optional(true));
    // Signed out: the health check is the only request, and it carries no token.
    const QStringList expected = saved == Saved::session
                                     ? QStringList{QStringLiteral("/health"), QStringLiteral("/v1/machines")}
                                     : QStringList{QStringLiteral("/health")};
    if (saved != Saved::unreadable) {
        const QStringList sent = paths(fixture.transport());
        // The same prefix rule applies to the sent paths. The first request, health, must carry no
        // Authorization header in every row that reaches this check.
        QCOMPARE(tasksStarted == 0 ? sent : sent.mid(0, expected.size()), expected);
        QVERIFY(!fixture.transport().requests().front().headers.value("Authorization"));
    }
    // Called only after all checks, so the comparisons see the state as it was when start()
    // returned.
    fixture.settle();
}

// A restored session with an unenrolled agent opens on thisMac, and the enrollment state has
// already left Idle by the time start() returns.
void StartUpTest::connectingStartsWhenNotEnrolled() {
    StoreFixture fixture;
    fixture.vault->session = StoreFixture::session();
    fixture.transport().reply(200, healthAnswer(true, true));
    fixture.transport().reply(200, listAnswer({}));
    fixture.agent->defaultStatus = agentStatus(false);
    TestStore& store = fixture.store();
    runTask(store.start());
    QCOMPARE(store.step(), SetupStep::thisMac);
    // Connecting this Mac reports through the enrollment state from its first step on.
    QVERIFY(!store.enrollment().is<EnrollmentState::Idle>());
    fixture.settle();
}

// With fixture.relocates set, start() stops at the launching phase. No runtime install runs even
// though one is needed, the agent is not called, no request is sent, and nothing is marked
// updated.
void StartUpTest::relocatingStopsEverything() {
    StoreFixture fixture;
    fixture.relocates = true;
    fixture.vault->session = StoreFixture::session();
    fixture.runtime->needed = true;
    TestStore& store = fixture.store();
    runTask(store.start());
    QCOMPARE(store.phase(), AppPhase::launching);
    QCOMPARE(fixture.runtime->installs(), 0);
    QVERIFY(fixture.agent->calls().empty());
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(!store.lastUpdated());
    // The session is restored before the app moves.
    QVERIFY(store.user());
}

// The agent's status call is held by a latch so the first start() suspends there. The second
// start() must return without asking the agent again. Once a phase is chosen, a third start()
// sends nothing and leaves the step alone.
void StartUpTest::startsOnce() {
    StoreFixture fixture;
    Latch latch;
    fixture.agent->holdUntil(QStringLiteral("status"), latch);
    fixture.agent->defaultStatus = agentStatus(false);
    fixture.transport().reply(200, healthAnswer(true, false));
    TestStore& store = fixture.store();

    auto first = store.start();
    QCOMPARE(fixture.agent->commands().size(), 1);
    // Re-entered while the first one waits for the agent: nothing runs twice.
    runTask(store.start());
    QCOMPARE(fixture.agent->commands().size(), 1);
    latch.open();
    runTask(std::move(first));
    QCOMPARE(store.phase(), AppPhase::setup);
    QCOMPARE(store.step(), SetupStep::welcome);
    QCOMPARE(store.signUpAvailable(), std::optional(false));

    // Once a phase is chosen, start-up never runs again.
    store.setStep(SetupStep::folders);
    runTask(store.start());
    QCOMPARE(fixture.agent->commands().size(), 1);
    // Only the health request was ever sent, because no session was restored and start-up ran
    // once.
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QCOMPARE(store.step(), SetupStep::folders);
}

// The runtime needs an install and that install throws a HostedError. The store records a
// setUpFailure with code "setup_failed" and clears the setUpMac activity. Start-up still reaches
// the setup phase with the local state read.
void StartUpTest::failedInstallationIsShownAndStartGoesOn() {
    StoreFixture fixture;
    fixture.runtime->needed = true;
    fixture.runtime->failure = std::make_exception_ptr(HostedError::agent(QStringLiteral("disk full")));
    fixture.agent->defaultStatus = agentStatus(false);
    fixture.transport().reply(200, healthAnswer(true, true));
    TestStore& store = fixture.store();
    runTask(store.start());
    QCOMPARE(fixture.runtime->installs(), 1);
    QVERIFY(store.setUpFailure());
    QCOMPARE(store.setUpFailure()->code, std::optional(QStringLiteral("setup_failed")));
    QVERIFY(!store.isBusy(StoreActivity::setUpMac));
    QCOMPARE(store.phase(), AppPhase::setup);
    QVERIFY(store.local());
}

// After start-up, the store follows the API's session. Adopting a new session keeps the user and
// posts no notice, while forget() clears the user and posts the "Signed out" notice.
void StartUpTest::sessionEndingElsewhereSignsOut() {
    StoreFixture fixture;
    fixture.vault->session = StoreFixture::session();
    fixture.agent->defaultStatus = agentStatus(true, QStringLiteral("mac-1"), QStringLiteral("user-1"));
    fixture.transport().reply(200, healthAnswer(true, true));
    fixture.transport().reply(200, listAnswer({}));
    fixture.defaults->setFlag(true, QStringLiteral("veltrune.setup.finished"));
    TestStore& store = fixture.store();
    runTask(store.start());
    QVERIFY(store.user());

    // A renewed session is no end.
    fixture.api->adopt(StoreFixture::session());
    QVERIFY(store.user());
    QVERIFY(!store.signedOutNotice());

    fixture.api->forget();
    QVERIFY(!store.user());
    QVERIFY(store.signedOutNotice());
    QCOMPARE(store.signedOutNotice()->title, QStringLiteral("Signed out"));
}

// Activities during which an ending session is left to the running action.
void StartUpTest::sessionEndingDuringSignOutIsLeftToIt_data() {
    QTest::addColumn<int>("activity");
    QTest::addRow("signing out") << int(StoreActivity::signOut);
    QTest::addRow("stopping sharing") << int(StoreActivity::stopSharing);
}

// Relocation stops start() at launching without any network traffic, but the session is still
// restored, so the user is present before the activity is set.
void StartUpTest::sessionEndingDuringSignOutIsLeftToIt() {
    QFETCH(int, activity);
    StoreFixture fixture;
    fixture.vault->session = StoreFixture::session();
    fixture.relocates = true;
    TestStore& store = fixture.store();
    runTask(store.start());
    QVERIFY(store.user());
    // The int column is cast back to StoreActivity::Case because the data column holds a plain
    // int.
    store.setActivities({StoreActivity(static_cast<StoreActivity::Case>(activity))});
    fixture.api->forget();
    // Those actions end the session themselves.
    QVERIFY(store.user());
    QVERIFY(!store.signedOutNotice());
}

// The callback start() installed on the API must not reach a store that is gone. The test checks
// that forget() still clears the API's own session after discardStore().
void StartUpTest::sessionChangeAfterTheStoreWentIsIgnored() {
    StoreFixture fixture;
    fixture.vault->session = StoreFixture::session();
    fixture.relocates = true;
    runTask(fixture.store().start());
    QVERIFY(fixture.api->onSessionChange);
    fixture.discardStore();
    fixture.api->forget();
    QVERIFY(!fixture.api->session());
}

// pausesBefore counts the refresh-loop pauses that must complete before the ended session is
// noticed. It is 0 when a start-up request is refused and 1 when only the loop's first pass is.
void StartUpTest::sessionEndedAroundStartUpIsNoticedByTheNextHostedRequest_data() {
    QTest::addColumn<EndedAt>("endedAt");
    QTest::addColumn<int>("pausesBefore");
    QTest::addRow("before start-up lists the machines") << EndedAt::beforeTheMachineList << 0;
    QTest::addRow("between start-up's answers") << EndedAt::betweenTheMachineAnswers << 0;
    QTest::addRow("right after start-up") << EndedAt::afterStartUp << 1;
}

// A session ended while the app starts (the app just launched again) is noticed by the first
// request that start-up still sends; one ended after start-up's last request, by the first pass
// of the refresh loop, one pause later. Either way the user is signed out with the notice, and
// nothing of start-up brings the session back.
void StartUpTest::sessionEndedAroundStartUpIsNoticedByTheNextHostedRequest() {
    QFETCH(EndedAt, endedAt);
    QFETCH(int, pausesBefore);
    StoreFixture fixture;
    fixture.vault->session = StoreFixture::session();
    fixture.agent->defaultStatus = agentStatus(true, QStringLiteral("mac-1"), QStringLiteral("user-1"));
    fixture.defaults->setFlag(true, QStringLiteral("veltrune.hosted.everSignedIn"));
    fixture.defaults->setFlag(true, QStringLiteral("veltrune.setup.finished"));
    FakeTransport& transport = fixture.transport();
    transport.reply(200, healthAnswer(true, true));
    // beforeTheMachineList refuses the machine list itself. betweenTheMachineAnswers answers the
    // list with mac-1 and refuses the next hosted request start-up sends for it. afterStartUp lets
    // start-up finish on an empty list and refuses the loop's first pass after its health check.
    switch (endedAt) {
    case EndedAt::beforeTheMachineList:
        transport.reply(401, refusedToken);
        break;
    case EndedAt::betweenTheMachineAnswers:
        transport.reply(200, listAnswer({machineRecord(QStringLiteral("mac-1"), QStringLiteral("Studio"),
                                                       QStringLiteral("online"))}));
        transport.reply(401, refusedToken);
        break;
    case EndedAt::afterStartUp:
        transport.reply(200, listAnswer({}));
        // The loop's first pass.
        transport.reply(200, healthAnswer(true, true));
        transport.reply(401, refusedToken);
        break;
    }
    // In every case, the renewal attempted after the 401 is refused too, so the session cannot be
    // recovered and must end.
    transport.reply(401, refusedRenewal);
    TestStore& store = fixture.store();

    runTask(store.start());
    CancelToken stop;
    // The loop pauses through fixture.sleep; each completed pause runs one pass.
    auto loop = store.runRefreshLoop(stop);
    // In the afterStartUp row, the user stays signed in with no notice until the first pause
    // completes and its pass is refused.
    for (int pause = 0; pause < pausesBefore; ++pause) {
        QVERIFY(store.user());
        QVERIFY(!store.signedOutNotice());
        QVERIFY(fixture.sleep.complete());
        fixture.settle();
    }

    QVERIFY(!store.user());
    QVERIFY(store.signedOutNotice());
    QVERIFY(!fixture.api->session());
    QVERIFY(!fixture.vault->session);
    // No queued answer is left over, which proves the refusal and the renewal were both consumed
    // and no further request was sent.
    QCOMPARE(transport.queued(), std::size_t(0));
    QCOMPARE(paths(transport).last(), QStringLiteral("/v1/account/refresh"));
    // Only when start-up itself saw the refusal does it end on the signed-out account step with
    // signIn mode.
    if (pausesBefore == 0) {
        // Start-up itself ends on the signed-out account step.
        QCOMPARE(store.phase(), AppPhase::setup);
        QCOMPARE(store.step(), SetupStep::account);
        QCOMPARE(store.accountMode(), AccountMode::signIn);
    }
    // The loop goes on at its pace.
    QCOMPARE(fixture.sleep.requested(), std::vector<double>(std::size_t(pausesBefore) + 1, 15.0));
    // Cancelling the pending pause ends the loop, so runTask can finish it.
    QVERIFY(fixture.sleep.cancel());
    runTask(std::move(loop));
}

QTEST_GUILESS_MAIN(StartUpTest)
#include "tst_StartUp.moc"
