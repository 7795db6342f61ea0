/*
 * Tests the pure setup-flow rules: step and mode raw values and titles, where a launch resumes,
 * step navigation and which steps may be visited. It also covers when closing is allowed, the
 * providers button title, and password and email checks. Every check calls static `SetupFlow`,
 * `SetupSteps` or `AccountModes` functions with plain inputs, so no store or fixture is needed.
 * Data-driven tests feed the enum types through QTest columns.
 */
#include "hosted/store/AccountMode.h"
#include "hosted/store/SetupFlow.h"

#include <QTest>

using namespace veltrune;

// QTest columns and `QFETCH` need these enum types registered as metatypes.
Q_DECLARE_METATYPE(veltrune::AppPhase)
Q_DECLARE_METATYPE(veltrune::SetupStep)

namespace {

using Steps = QSet<SetupStep>;
// Every step after "this Mac", used as a complete progress set that still leaves out the first
// three steps.
const Steps allAfterConnection{SetupStep::folders, SetupStep::providers, SetupStep::stayAvailable, SetupStep::phone,
                               SetupStep::done};

} // namespace

class SetupFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepsAndModes();
    void resume_data();
    void resume();
    void nextAndPrevious();
    void canVisit_data();
    void canVisit();
    void safeToClose();
    void providersPrimaryTitle();
    void passwordAcceptable_data();
    void passwordAcceptable();
    void emailPlausible_data();
    void emailPlausible();
};

void SetupFlowTest::stepsAndModes() {
    // There are eight steps with raw values 0 to 7; each round-trips, and −1 and 8 give no step.
    QCOMPARE(SetupSteps::allCases.size(), std::size_t(8));
    for (int raw = 0; raw < 8; ++raw) {
        QCOMPARE(SetupSteps::rawValue(*SetupSteps::fromRawValue(raw)), raw);
    }
    QVERIFY(!SetupSteps::fromRawValue(-1));
    QVERIFY(!SetupSteps::fromRawValue(8));
    QCOMPARE(SetupSteps::title(SetupStep::phone), QStringLiteral("Your phone"));
    QCOMPARE(SetupSteps::symbol(SetupStep::stayAvailable), QStringLiteral("cup.and.saucer"));
    QCOMPARE(SetupSteps::title(SetupStep::thisMac), QStringLiteral("This Mac"));
    QCOMPARE(AccountModes::fromRawValue(QStringLiteral("signIn")), std::optional(AccountMode::signIn));
    // Mode raw values are case-sensitive: "signIn" parses but "signin" does not.
    QVERIFY(!AccountModes::fromRawValue(QStringLiteral("signin")));
    QCOMPARE(AccountModes::title(AccountMode::create), QStringLiteral("Create account"));
}

void SetupFlowTest::resume_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<bool>("finished");
    QTest::addColumn<Steps>("completed");
    QTest::addColumn<bool>("everSignedIn");
    QTest::addColumn<AppPhase>("phase");
    QTest::addColumn<SetupStep>("step");

    QTest::addRow("new user") << false << false << false << Steps{} << false << AppPhase::setup << SetupStep::welcome;
    // Signed out after any earlier sign-in, resume goes to the account step even when enrolled,
    // finished and fully progressed.
    QTest::addRow("signed out after a sign-in, whatever else holds")
        << false << true << true << allAfterConnection << true << AppPhase::setup << SetupStep::account;
    // A signed-in user with setup finished goes to the dashboard even without enrollment.
    QTest::addRow("finished but not enrolled") << true << false << true << Steps{} << false << AppPhase::dashboard
                                               << SetupStep::done;
    // Signed in but not enrolled goes back to "this Mac", even with every later step completed.
    QTest::addRow("not enrolled") << true << false << false << allAfterConnection << true << AppPhase::setup
                                  << SetupStep::thisMac;
    // With welcome through folders completed, resume lands on providers, the step after the latest
    // completed one.
    QTest::addRow("partial progress")
        << true << true << false
        << Steps{SetupStep::welcome, SetupStep::account, SetupStep::thisMac, SetupStep::folders} << true
        << AppPhase::setup << SetupStep::providers;
    // With only folders and providers completed, resume lands on the step after providers; the
    // missing earlier steps are skipped because the user is enrolled.
    QTest::addRow("gap in the middle") << true << true << false << Steps{SetupStep::folders, SetupStep::providers}
                                       << true << AppPhase::setup << SetupStep::stayAvailable;
    QTest::addRow("all done, not finished") << true << true << false << allAfterConnection << true << AppPhase::setup
                                            << SetupStep::done;
}

void SetupFlowTest::resume() {
    QFETCH(bool, signedIn);
    QFETCH(bool, enrolled);
    QFETCH(bool, finished);
    QFETCH(Steps, completed);
    QFETCH(bool, everSignedIn);
    QFETCH(AppPhase, phase);
    QFETCH(SetupStep, step);
    const SetupFlow::Resumed resumed = SetupFlow::resume(signedIn, enrolled, finished, completed, everSignedIn);
    QCOMPARE(resumed.phase, phase);
    QCOMPARE(resumed.step, step);
}

void SetupFlowTest::nextAndPrevious() {
    QCOMPARE(SetupFlow::next(SetupStep::welcome), std::optional(SetupStep::account));
    QCOMPARE(SetupFlow::next(SetupStep::phone), std::optional(SetupStep::done));
    QVERIFY(!SetupFlow::next(SetupStep::done));

    // `previous` takes signed-in state. Signed in, account and "this Mac" have no previous step,
    // so the user cannot go back across sign-in or enrollment. Signed out, account goes back to
    // welcome.
    QVERIFY(!SetupFlow::previous(SetupStep::welcome, false));
    QCOMPARE(SetupFlow::previous(SetupStep::account, false), std::optional(SetupStep::welcome));
    QVERIFY(!SetupFlow::previous(SetupStep::account, true));
    QVERIFY(!SetupFlow::previous(SetupStep::thisMac, true));
    // "This Mac" has no previous step even while signed out.
    QVERIFY(!SetupFlow::previous(SetupStep::thisMac, false));
    QCOMPARE(SetupFlow::previous(SetupStep::folders, true), std::optional(SetupStep::thisMac));
    QCOMPARE(SetupFlow::previous(SetupStep::done, true), std::optional(SetupStep::phone));
}

void SetupFlowTest::canVisit_data() {
    QTest::addColumn<SetupStep>("step");
    QTest::addColumn<SetupStep>("current");
    QTest::addColumn<Steps>("completed");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("enrolled");
    QTest::addColumn<bool>("allowed");

    // The current step is always visitable, even welcome while signed in.
    QTest::addRow("current step, even welcome while signed in")
        << SetupStep::welcome << SetupStep::welcome << Steps{} << true << true << true;
    QTest::addRow("signed in: account refused") << SetupStep::account << SetupStep::folders
                                                << Steps{SetupStep::account} << true << true << false;
    // While not enrolled, steps after "this Mac" are refused even if completed, while "this Mac"
    // itself stays reachable.
    QTest::addRow("signed in: later step while not enrolled")
        << SetupStep::folders << SetupStep::phone << Steps{SetupStep::folders} << true << false << false;
    QTest::addRow("signed in: this Mac while not enrolled")
        << SetupStep::thisMac << SetupStep::folders << Steps{} << true << false << true;
    // A signed-in, enrolled user may visit a step that is earlier than the current one, already
    // completed, or directly after a completed step; providers meets none of these here.
    QTest::addRow("signed in: neither earlier, completed nor preceded")
        << SetupStep::providers << SetupStep::folders << Steps{SetupStep::thisMac} << true << true << false;
    QTest::addRow("signed in: earlier") << SetupStep::thisMac << SetupStep::folders << Steps{SetupStep::thisMac}
                                        << true << true << true;
    QTest::addRow("signed in: completed itself") << SetupStep::phone << SetupStep::folders
                                                 << Steps{SetupStep::phone} << true << true << true;
    QTest::addRow("signed in: the step before is completed")
        << SetupStep::providers << SetupStep::folders << Steps{SetupStep::folders} << true << true << true;
    // Signed out, account needs its own completion; a completed welcome is not enough.
    QTest::addRow("signed out: account after welcome completed")
        << SetupStep::account << SetupStep::welcome << Steps{SetupStep::welcome} << false << false << false;
    QTest::addRow("signed out: account completed") << SetupStep::account << SetupStep::welcome
                                                   << Steps{SetupStep::account} << false << false << true;
    // Signed out, "this Mac" is refused even when completed and enrolled.
    QTest::addRow("signed out: this Mac") << SetupStep::thisMac << SetupStep::account << Steps{SetupStep::thisMac}
                                          << false << true << false;
    QTest::addRow("signed out: welcome from account")
        << SetupStep::welcome << SetupStep::account << Steps{} << false << false << true;
}

void SetupFlowTest::canVisit() {
    QFETCH(SetupStep, step);
    QFETCH(SetupStep, current);
    QFETCH(Steps, completed);
    QFETCH(bool, signedIn);
    QFETCH(bool, enrolled);
    QFETCH(bool, allowed);
    QCOMPARE(SetupFlow::canVisit(step, current, completed, signedIn, enrolled), allowed);
}

void SetupFlowTest::safeToClose() {
    // Closing needs "this Mac" among the given steps together with a `true` flag; `false`, or a
    // set without "this Mac", refuses.
    QVERIFY(SetupFlow::safeToClose({SetupStep::thisMac}, true));
    QVERIFY(!SetupFlow::safeToClose({SetupStep::thisMac}, false));
    QVERIFY(!SetupFlow::safeToClose({SetupStep::folders}, true));
}

void SetupFlowTest::providersPrimaryTitle() {
    // Any count of zero or less, negative included, gives "Continue anyway".
    QCOMPARE(SetupFlow::providersPrimaryTitle(0), QStringLiteral("Continue anyway"));
    QCOMPARE(SetupFlow::providersPrimaryTitle(-3), QStringLiteral("Continue anyway"));
    QCOMPARE(SetupFlow::providersPrimaryTitle(1), QStringLiteral("Continue"));
}

void SetupFlowTest::passwordAcceptable_data() {
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("acceptable");
    // Passwords need at least ten characters; spaces count like any other character.
    QTest::addRow("nine") << QStringLiteral("123456789") << false;
    QTest::addRow("ten") << QStringLiteral("1234567890") << true;
    QTest::addRow("ten spaces") << QStringLiteral("          ") << true;
    // Nine user-perceived characters, eighteen code units.
    QTest::addRow("nine flags") << QString::fromUtf8("🇩🇪🇩🇪🇩🇪🇩🇪🇩🇪🇩🇪🇩🇪🇩🇪🇩🇪") << false;
    // Each "e" is followed by a combining acute accent, so with the "x" there are ten
    // user-perceived characters in nineteen code units, which passes.
    QTest::addRow("nine accented and a letter") << QString::fromUtf8("e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301x")
                                               << true;
}

void SetupFlowTest::passwordAcceptable() {
    QFETCH(QString, password);
    QFETCH(bool, acceptable);
    QCOMPARE(SetupFlow::passwordAcceptable(password), acceptable);
}

void SetupFlowTest::emailPlausible_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<bool>("plausible");
    // 314 letters plus "@b.com" make exactly 320 characters; adding one more letter makes 321.
    const QString local320 = QString(314, QLatin1Char('a'));
    QTest::addRow("plain") << QStringLiteral("ada@example.com") << true;
    QTest::addRow("shortest") << QStringLiteral("a@b.c") << true;
    // Surrounding whitespace and newlines are trimmed before checking.
    QTest::addRow("trimmed ends") << QStringLiteral("  ada@example.com\n") << true;
    QTest::addRow("starts with @") << QStringLiteral("@example.com") << false;
    QTest::addRow("no @") << QStringLiteral("ada.example.com") << false;
    QTest::addRow("domain without dot") << QStringLiteral("ada@example") << false;
    QTest::addRow("domain ends with dot") << QStringLiteral("ada@example.") << false;
    QTest::addRow("space inside") << QStringLiteral("ada lovelace@example.com") << false;
    // Only the space is refused inside the address; a tab passes.
    QTest::addRow("tab inside passes") << QStringLiteral("ada\tlovelace@example.com") << true;
    // A second "@" is not rejected.
    QTest::addRow("second @") << QStringLiteral("ada@b@example.com") << true;
    QTest::addRow("320 characters") << local320 + QStringLiteral("@b.com") << true;
    // 320 characters is the longest accepted length.
    QTest::addRow("321 characters") << local320 + QStringLiteral("a@b.com") << false;
}

void SetupFlowTest::emailPlausible() {
    QFETCH(QString, email);
    QFETCH(bool, plausible);
    QCOMPARE(SetupFlow::emailPlausible(email), plausible);
}

QTEST_GUILESS_MAIN(SetupFlowTest)
#include "tst_SetupFlow.moc"
