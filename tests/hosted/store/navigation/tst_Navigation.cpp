/*
 * Checks the setup wizard's navigation in the store: which step each call lands on, what work
 * entering a step starts as a detached task, which jumps visit allows, and how completed steps are
 * saved to and read back from the fixture's defaults. Progress is saved under completedKey as
 * ascending step numbers joined by commas, and the finished flag under finishedKey. The saved
 * texts in these tests show the numbering: welcome 0, account 1, this Mac 2, folders 3, providers
 * 4, stay available 5, phone 6 and done 7. Tests that may start work call settle before the
 * fixture goes away.
 */
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Holds the completed steps as comma-joined numbers; for example thisMac, welcome and account save
// as 0,1,2.
const QString completedKey = QStringLiteral("veltrune.setup.completed");
// A flag that ending the wizard from the done step sets and a progress reset clears; reaching done
// by advance does not set it.
const QString finishedKey = QStringLiteral("veltrune.setup.finished");

// Builds an installed, loaded local agent whose machine id matches the one in machine(). The owner
// is compared with the signed-in user's id, and the fixture's default user matches user-1.
LocalAgentStatus agent(bool enrolled, std::optional<QString> ownerId) {
    LocalAgentStatus status;
    status.installed = true;
    status.loaded = true;
    status.enrolled = enrolled;
    status.machineId = QStringLiteral("mac-1");
    status.ownerId = std::move(ownerId);
    return status;
}

MachineView machine() {
    return MachineView{QStringLiteral("mac-1"), QStringLiteral("Studio"), QStringLiteral("macos"), QStringLiteral("r1"),
                       QStringLiteral("online"), std::nullopt};
}

// Builds the expected completed sets from a brace list; the order given does not matter.
QSet<SetupStep> steps(std::initializer_list<SetupStep> list) {
    return QSet<SetupStep>(list.begin(), list.end());
}

// The connection situations a test sets up before entering a step; connectedWithoutMachine has an
// enrolled agent but no machine record.
enum class Connect { idle, working, failed, connected, connectedWithoutMachine };

} // namespace

// Registers the step types so they can be QTest data columns.
Q_DECLARE_METATYPE(SetupStep)
Q_DECLARE_METATYPE(std::optional<SetupStep>)
Q_DECLARE_METATYPE(QSet<SetupStep>)

// Moving through the wizard, what entering a step starts, and the saved progress.
class NavigationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enteringAStepStartsItsWork_data();
    void enteringAStepStartsItsWork();
    void advanceMovesOnAndCompletes();
    void advanceOnDoneEndsTheWizard();
    void markCompletedWritesOnlyNews();
    void progressIsSavedInAscendingOrder();
    void resetForgetsTheProgress_data();
    void resetForgetsTheProgress();
    void back_data();
    void back();
    void visit_data();
    void visit();
    void beginLeavesWelcome();
    void signInAgainKeepsTheProgress();
    void enrolled_data();
    void enrolled();
};

// A step starts work only when there is something to do. This Mac starts connecting when signed in
// and neither connecting now nor connected with a machine record, so a failed attempt or a missing
// record retries it. Providers and stay available start when connected, and phone only with
// polling on and no link shown yet. Welcome, account, folders and done start nothing.
void NavigationTest::enteringAStepStartsItsWork_data() {
    QTest::addColumn<SetupStep>("step");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<Connect>("connect");
    QTest::addColumn<bool>("autoPoll");
    QTest::addColumn<bool>("linkShown");
    QTest::addColumn<bool>("starts");

    QTest::addRow("this Mac, signed out") << SetupStep::thisMac << false << Connect::idle << false << false << false;
    QTest::addRow("this Mac, not connected") << SetupStep::thisMac << true << Connect::idle << false << false << true;
    QTest::addRow("this Mac, failed before") << SetupStep::thisMac << true << Connect::failed << false << false << true;
    QTest::addRow("this Mac, connecting") << SetupStep::thisMac << true << Connect::working << false << false << false;
    QTest::addRow("this Mac, connected") << SetupStep::thisMac << true << Connect::connected << false << false << false;
    QTest::addRow("this Mac, connected but no machine record")
        << SetupStep::thisMac << true << Connect::connectedWithoutMachine << false << false << true;
    QTest::addRow("providers") << SetupStep::providers << true << Connect::connected << false << false << true;
    QTest::addRow("stay available") << SetupStep::stayAvailable << true << Connect::connected << false << false << true;
    QTest::addRow("phone") << SetupStep::phone << true << Connect::connected << true << false << true;
    QTest::addRow("phone, a code shown") << SetupStep::phone << true << Connect::connected << true << true << false;
    QTest::addRow("phone, no polling") << SetupStep::phone << true << Connect::connected << false << false << false;
    QTest::addRow("welcome") << SetupStep::welcome << false << Connect::idle << true << false << false;
    QTest::addRow("account") << SetupStep::account << false << Connect::idle << true << false << false;
    QTest::addRow("folders") << SetupStep::folders << true << Connect::connected << true << false << false;
    QTest::addRow("done") << SetupStep::done << true << Connect::connected << true << false << false;
}

void NavigationTest::enteringAStepStartsItsWork() {
    QFETCH(SetupStep, step);
    QFETCH(bool, signedIn);
    QFETCH(Connect, connect);
    QFETCH(bool, autoPoll);
    QFETCH(bool, linkShown);
    QFETCH(bool, starts);

    StoreFixture fixture;
    fixture.autoPoll = autoPoll;
    TestStore& store = fixture.store();
    if (signedIn) {
        store.setUser(StoreFixture::defaultUser());
    }
    // Each case stacks its state: failed carries a try-again error, and both connected cases also
    // set an enrolled agent owned by user-1, with or without the machine record.
    switch (connect) {
    case Connect::idle:
        break;
    case Connect::working:
        store.setEnrollment(EnrollmentState::working());
        break;
    case Connect::failed:
        store.setEnrollment(EnrollmentState::failed(ErrorCopy{QStringLiteral("no"), std::nullopt,
                                                              ErrorCopy::Fix::tryAgain, std::nullopt, false}));
        break;
    case Connect::connected:
    case Connect::connectedWithoutMachine:
        store.setEnrollment(EnrollmentState::connected());
        store.setLocal(agent(true, QStringLiteral("user-1")));
        if (connect == Connect::connected) {
            store.setMachine(machine());
        }
        break;
    }
    // A visible pairing with a link stands for a code already shown, which keeps the phone step
    // from starting.
    if (linkShown) {
        PairingState pairing;
        pairing.visible = true;
        pairing.link = QStringLiteral("https://app.veltrune.com/pair#code");
        store.setPairing(pairing);
    }

    store.go(step);
    // The step shows at once; its work runs as a task of its own.
    QCOMPARE(store.step(), step);
    QCOMPARE(store.detachedTasks(), std::uint64_t(starts ? 1 : 0));
    // Nothing is completed by entering a step.
    QVERIFY(store.completed().isEmpty());
    // Lets any started task run out before the fixture is torn down.
    fixture.settle();
}

void NavigationTest::advanceMovesOnAndCompletes() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // Folders to providers is a plain move forward, and folders becomes the only completed step.
    store.setStep(SetupStep::folders);
    store.advance();
    QCOMPARE(store.step(), SetupStep::providers);
    QCOMPARE(store.completed(), steps({SetupStep::folders}));
    // Leaving phone lands on done and switches the phase to launching, but the wizard is not
    // finished yet: the saved text is 3,6 and the finished flag stays unset.
    store.setStep(SetupStep::phone);
    store.advance();
    QCOMPARE(store.step(), SetupStep::done);
    QCOMPARE(store.phase(), AppPhase::launching);
    QCOMPARE(fixture.defaults->text(completedKey), std::optional(QStringLiteral("3,6")));
    QVERIFY(!fixture.defaults->flag(finishedKey));
    fixture.settle();
}

void NavigationTest::advanceOnDoneEndsTheWizard() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // Advancing while on done ends the wizard: the phase goes to dashboard, done is marked
    // completed and saved alone as 7, the finished flag is set and no work starts.
    store.setPhase(AppPhase::setup);
    store.setStep(SetupStep::done);
    PairingState pairing;
    pairing.visible = true;
    pairing.link = QStringLiteral("https://app.veltrune.com/pair#code");
    pairing.connectedDevice = QStringLiteral("Pixel");
    store.setPairing(pairing);

    store.advance();
    QCOMPARE(store.phase(), AppPhase::dashboard);
    QCOMPARE(store.step(), SetupStep::done);
    QVERIFY(store.completed().contains(SetupStep::done));
    QVERIFY(fixture.defaults->flag(finishedKey));
    QCOMPARE(fixture.defaults->text(completedKey), std::optional(QStringLiteral("7")));
    // The pairing panel is hidden and its link dropped, but the connected device name survives.
    QVERIFY(!store.pairing().visible);
    QVERIFY(!store.pairing().link);
    QCOMPARE(store.pairing().connectedDevice, std::optional(QStringLiteral("Pixel")));
    QCOMPARE(store.detachedTasks(), std::uint64_t(0));
}

void NavigationTest::markCompletedWritesOnlyNews() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.markCompleted(SetupStep::account);
    QCOMPARE(fixture.defaults->text(completedKey), std::optional(QStringLiteral("1")));
    // A marker that the repeat would overwrite if it wrote anything.
    fixture.defaults->setText(QStringLiteral("untouched"), completedKey);
    // A snapshot of announcements, to show that the repeat announces nothing new either.
    const auto before = store.announcements();
    store.markCompleted(SetupStep::account);
    QCOMPARE(fixture.defaults->text(completedKey), std::optional(QStringLiteral("untouched")));
    QCOMPARE(store.announcements(), before);
}

void NavigationTest::progressIsSavedInAscendingOrder() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // Marked out of order but saved ascending: thisMac (2), welcome (0) and account (1) give
    // 0,1,2.
    for (SetupStep step : {SetupStep::thisMac, SetupStep::welcome, SetupStep::account}) {
        store.markCompleted(step);
    }
    QCOMPARE(fixture.defaults->text(completedKey), std::optional(QStringLiteral("0,1,2")));
    // Adding done (7) and then stay available (5) still saves sorted: 0,1,2,5,7.
    store.markCompleted(SetupStep::done);
    store.markCompleted(SetupStep::stayAvailable);
    QCOMPARE(fixture.defaults->text(completedKey), std::optional(QStringLiteral("0,1,2,5,7")));
    // What is saved is what the next launch reads.
    fixture.discardStore();
    QCOMPARE(fixture.store().completed(), steps({SetupStep::welcome, SetupStep::account, SetupStep::thisMac,
                                                 SetupStep::stayAvailable, SetupStep::done}));
}

void NavigationTest::resetForgetsTheProgress_data() {
    QTest::addColumn<bool>("keepAccount");
    QTest::addColumn<QSet<SetupStep>>("before");
    QTest::addColumn<QSet<SetupStep>>("after");
    QTest::addColumn<QString>("saved");

    // With keepAccount, reset keeps only welcome and account out of what was completed. From
    // welcome, account, this Mac and folders it keeps both and saves 0,1; from welcome and phone
    // it keeps welcome alone and saves 0. Without keepAccount everything goes and the empty text
    // is saved.
    const QSet<SetupStep> most = steps({SetupStep::welcome, SetupStep::account, SetupStep::thisMac, SetupStep::folders});
    QTest::addRow("keeping the account") << true << most << steps({SetupStep::welcome, SetupStep::account})
                                         << QStringLiteral("0,1");
    QTest::addRow("keeping the account, welcome only") << true << steps({SetupStep::welcome, SetupStep::phone})
                                                       << steps({SetupStep::welcome}) << QStringLiteral("0");
    QTest::addRow("everything") << false << most << QSet<SetupStep>() << QString();
}

void NavigationTest::resetForgetsTheProgress() {
    QFETCH(bool, keepAccount);
    QFETCH(QSet<SetupStep>, before);
    QFETCH(QSet<SetupStep>, after);
    QFETCH(QString, saved);
    StoreFixture fixture;
    // The finished flag is set beforehand so the test can see reset clear it.
    fixture.defaults->setFlag(true, finishedKey);
    TestStore& store = fixture.store();
    store.setCompleted(before);
    store.setPhase(AppPhase::dashboard);
    store.setStep(SetupStep::done);

    store.resetSetupProgress(keepAccount);
    QCOMPARE(store.completed(), after);
    // The empty set is saved as the empty text, not removed.
    QCOMPARE(fixture.defaults->text(completedKey), std::optional(saved));
    QVERIFY(!fixture.defaults->flag(finishedKey));
    // Reset forgets progress only; the phase and step on screen stay where they were.
    QCOMPARE(store.phase(), AppPhase::dashboard);
    QCOMPARE(store.step(), SetupStep::done);
}

void NavigationTest::back_data() {
    QTest::addColumn<SetupStep>("from");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<std::optional<SetupStep>>("to");

    // An empty to means back does nothing: welcome has no earlier step, account cannot go back
    // while signed in, and this Mac cannot go back at all. Signed out, account returns to welcome;
    // from folders on, back goes to the previous step.
    QTest::addRow("welcome") << SetupStep::welcome << false << std::optional<SetupStep>();
    QTest::addRow("account, signed out") << SetupStep::account << false << std::optional(SetupStep::welcome);
    QTest::addRow("account, signed in") << SetupStep::account << true << std::optional<SetupStep>();
    QTest::addRow("this Mac") << SetupStep::thisMac << true << std::optional<SetupStep>();
    QTest::addRow("folders") << SetupStep::folders << true << std::optional(SetupStep::thisMac);
    QTest::addRow("providers") << SetupStep::providers << true << std::optional(SetupStep::folders);
    QTest::addRow("stay available") << SetupStep::stayAvailable << true << std::optional(SetupStep::providers);
    QTest::addRow("phone") << SetupStep::phone << true << std::optional(SetupStep::stayAvailable);
    QTest::addRow("done") << SetupStep::done << true << std::optional(SetupStep::phone);
}

void NavigationTest::back() {
    QFETCH(SetupStep, from);
    QFETCH(bool, signedIn);
    QFETCH(std::optional<SetupStep>, to);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    if (signedIn) {
        store.setUser(StoreFixture::defaultUser());
    }
    store.setStep(from);
    store.back();
    // A refused back leaves the step where it was, hence value_or(from).
    QCOMPARE(store.step(), to.value_or(from));
    // Going back to this Mac restarts connecting it, as entering it does.
    QCOMPARE(store.detachedTasks() > 0, to == SetupStep::thisMac || to == SetupStep::providers ||
                                             to == SetupStep::stayAvailable);
    fixture.settle();
}

void NavigationTest::visit_data() {
    QTest::addColumn<SetupStep>("target");
    QTest::addColumn<SetupStep>("current");
    QTest::addColumn<QSet<SetupStep>>("completed");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<bool>("allowed");

    // Visit moves only to allowed steps; otherwise the step stays put. The current step is always
    // allowed, as is going back to welcome when signed out or to this Mac when signed in. Signed
    // in but not enrolled, folders stays closed from this Mac even if completed before. Once
    // enrolled, earlier steps, completed steps ahead and the step right after a completed one
    // open, but a step further ahead and the account step do not. Signed out, this Mac stays
    // closed even when completed, and account opens only if completed.
    const QSet<SetupStep> none;
    QTest::addRow("the current step") << SetupStep::folders << SetupStep::folders << none << true << false << true;
    QTest::addRow("signed in, not enrolled, folders done before")
        << SetupStep::folders << SetupStep::thisMac << steps({SetupStep::folders}) << true << false << false;
    QTest::addRow("signed in, back to this Mac") << SetupStep::thisMac << SetupStep::phone << none << true << false
                                                 << true;
    QTest::addRow("signed in, the account step") << SetupStep::account << SetupStep::thisMac
                                                 << steps({SetupStep::account}) << true << true << false;
    QTest::addRow("enrolled, a completed step ahead")
        << SetupStep::phone << SetupStep::folders << steps({SetupStep::phone}) << true << true << true;
    QTest::addRow("enrolled, the step after a completed one")
        << SetupStep::providers << SetupStep::folders << steps({SetupStep::folders}) << true << true << true;
    QTest::addRow("enrolled, a step further ahead")
        << SetupStep::stayAvailable << SetupStep::folders << steps({SetupStep::folders}) << true << true << false;
    QTest::addRow("enrolled, an earlier step") << SetupStep::folders << SetupStep::phone << none << true << true
                                               << true;
    QTest::addRow("signed out, back to welcome") << SetupStep::welcome << SetupStep::account << none << false
                                                 << false << true;
    QTest::addRow("signed out, this Mac") << SetupStep::thisMac << SetupStep::account
                                          << steps({SetupStep::thisMac}) << false << false << false;
    QTest::addRow("signed out, account completed") << SetupStep::account << SetupStep::welcome
                                                   << steps({SetupStep::account}) << false << false << true;
    QTest::addRow("signed out, account not completed") << SetupStep::account << SetupStep::welcome << none << false
                                                       << false << false;
}

void NavigationTest::visit() {
    QFETCH(SetupStep, target);
    QFETCH(SetupStep, current);
    QFETCH(QSet<SetupStep>, completed);
    QFETCH(bool, signedIn);
    QFETCH(bool, enrolled);
    QFETCH(bool, allowed);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    if (signedIn) {
        store.setUser(StoreFixture::defaultUser());
    }
    // The agent is owned by user-1, which matches the default user, so signed-in rows with
    // enrolled set count as enrolled.
    if (enrolled) {
        store.setLocal(agent(true, QStringLiteral("user-1")));
    }
    store.setCompleted(completed);
    store.setStep(current);
    store.visit(target);
    QCOMPARE(store.step(), allowed ? target : current);
    fixture.settle();
}

void NavigationTest::beginLeavesWelcome() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    // An account stage left from an earlier attempt, which begin must reset to the form.
    store.setAccountStage(AccountStage::confirmEmail(QStringLiteral("ada@example.com")));
    store.begin(AccountMode::signIn);
    QCOMPARE(store.accountMode(), AccountMode::signIn);
    QCOMPARE(store.accountStage(), AccountStage::form());
    QCOMPARE(store.step(), SetupStep::account);
    // Begin marks welcome completed and saves it as 0.
    QCOMPARE(store.completed(), steps({SetupStep::welcome}));
    QCOMPARE(fixture.defaults->text(completedKey), std::optional(QStringLiteral("0")));
    // Calling begin again from the account step still takes the new mode.
    store.begin(AccountMode::create);
    QCOMPARE(store.accountMode(), AccountMode::create);
}

void NavigationTest::signInAgainKeepsTheProgress() {
    StoreFixture fixture;
    fixture.defaults->setFlag(true, finishedKey);
    TestStore& store = fixture.store();
    // A finished wizard with progress, a typed password, a signed-out notice and a passkey offer
    // on screen, all of which signInAgain must deal with.
    store.setCompleted(steps({SetupStep::welcome, SetupStep::account, SetupStep::thisMac}));
    store.setPhase(AppPhase::dashboard);
    store.setStep(SetupStep::done);
    store.setPassword(QStringLiteral("correct horse"));
    store.setSignedOutNotice(SignedOutNotice(QStringLiteral("Signed out"), QStringLiteral("Sign in")));
    store.setAccountStage(AccountStage::passkeyOffer());

    // SignInAgain returns to the account form in setup and clears the notice and password. It
    // keeps the completed steps and the finished flag, and it starts no work.
    store.signInAgain();
    QVERIFY(!store.signedOutNotice());
    QCOMPARE(store.accountMode(), AccountMode::signIn);
    QCOMPARE(store.accountStage(), AccountStage::form());
    QVERIFY(store.password().isEmpty());
    QCOMPARE(store.phase(), AppPhase::setup);
    QCOMPARE(store.step(), SetupStep::account);
    QCOMPARE(store.completed(), steps({SetupStep::welcome, SetupStep::account, SetupStep::thisMac}));
    QVERIFY(fixture.defaults->flag(finishedKey));
    QCOMPARE(store.detachedTasks(), std::uint64_t(0));
}

void NavigationTest::enrolled_data() {
    QTest::addColumn<bool>("hasLocal");
    QTest::addColumn<bool>("localEnrolled");
    QTest::addColumn<std::optional<QString>>("owner");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("expected");

    // Enrolled needs a local status marked enrolled. The owner must then match the signed-in
    // user's id (the default user is user-1), or, when signed out, there must be no owner at all.
    const std::optional<QString> mine = QStringLiteral("user-1");
    const std::optional<QString> other = QStringLiteral("user-2");
    const std::optional<QString> nobody;
    QTest::addRow("no status") << false << false << nobody << true << false;
    QTest::addRow("not enrolled") << true << false << mine << true << false;
    QTest::addRow("enrolled for the user") << true << true << mine << true << true;
    QTest::addRow("enrolled for another user") << true << true << other << true << false;
    QTest::addRow("enrolled without owner, signed in") << true << true << nobody << true << false;
    QTest::addRow("enrolled with an owner, signed out") << true << true << mine << false << false;
    QTest::addRow("enrolled without owner, signed out") << true << true << nobody << false << true;
}

void NavigationTest::enrolled() {
    QFETCH(bool, hasLocal);
    QFETCH(bool, localEnrolled);
    QFETCH(std::optional<QString>, owner);
    QFETCH(bool, signedIn);
    QFETCH(bool, expected);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    if (hasLocal) {
        store.setLocal(agent(localEnrolled, owner));
    }
    if (signedIn) {
        store.setUser(StoreFixture::defaultUser());
    }
    QCOMPARE(store.enrolled(), expected);
}

QTEST_GUILESS_MAIN(NavigationTest)
#include "tst_Navigation.moc"
