// The "Connect this Mac" step: its content by the enrollment, "Continue", the retry after a
// failure, the footnote, and pictures of its states.
#include "tests/VeltruneSetup/wizard/ThisMacTestData.h"
#include "tests/support/Latch.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/VTConnectionProblemCard.h"
#include "VeltruneSetup/wizard/ConnectedCard.h"
#include "VeltruneSetup/wizard/ThisMacStep.h"
#include "VeltruneSetup/wizard/ThisMacStepPresenter.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardStepStage.h"
#include "VeltruneSetup/wizard/WizardStepTransition.h"

#include "hosted/client/HostedError.h"

#include <QApplication>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::thismac;

// Registers these three types with Qt's meta-type system, so they can serve as columns in the
// data-driven tests below. QTest::addColumn and QFETCH need that registration.
Q_DECLARE_METATYPE(veltrune::ThisMacContent)
Q_DECLARE_METATYPE(veltrune::ThisMacRetry)
Q_DECLARE_METATYPE(veltrune::EnrollmentState)

namespace {

// The step's footnote. The footnote test expects it on screen exactly when the store's
// safeToClose() is true, and only then.
const QString footnoteText = QStringLiteral("You can close this window now. Veltrune keeps running.");
// Shown together with tipText. content() expects both only when the enrollment is Connected.
const QString privacyText = QStringLiteral(
    "Veltrune runs in the background and only connects out. Nothing on this Mac is opened to the internet.");
const QString tipText = QStringLiteral("Tip: keep it plugged in. You can keep it awake from your phone.");

// Builds the step over the harness's store and shows it at the given size. Most tests use the
// default 980×720, and the snapshots use 744×620. Tests keep the returned pointer to read
// currentCard() after later store changes.
ThisMacStep* showStep(ScreenHarness& h, QSize size = QSize(980, 720)) {
    auto* step = new ThisMacStep(h.store());
    h.show(step, size);
    return step;
}

// Finds the footer's primary button by its object name "continueButton". Tests look it up again on
// the window for each check rather than keeping it.
WizardPrimaryButton* continueButton(QWidget* root) {
    return byObjectName<WizardPrimaryButton>(root, QStringLiteral("continueButton"));
}

// Turns a table string into the optional local status. An empty string gives std::nullopt, which
// lets the QString column of the retry table carry the "no local status" case. Any other string,
// trailing spaces included, goes unchanged to enrolledLocal.
std::optional<LocalAgentStatus> localWith(const QString& connectivity) {
    if (connectivity.isEmpty()) {
        return std::nullopt;
    }
    return enrolledLocal(connectivity);
}

} // namespace

// Each behaviour is checked twice: once through the pure choice functions (thisMacContent,
// thisMacRetry), and once rendered in a ScreenHarness whose store is filled in step by step before
// or after the step is shown.
class ThisMacStepTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- What the content shows -----------------------------------------------------------

    void content_data() {
        // Each row holds an enrollment state, needsFix, the ThisMacContent expected from
        // thisMacContent, and the object name of the card the step must show. needsFix changes the
        // outcome only for Connected.
        QTest::addColumn<EnrollmentState>("enrollment");
        QTest::addColumn<bool>("needsFix");
        QTest::addColumn<ThisMacContent>("content");
        QTest::addColumn<QString>("card");
        // One failed state, built from connectFailure(), serves both failed rows. The failure
        // card's title can then be compared with connectFailure().title.
        const EnrollmentState failed = EnrollmentState::failed(connectFailure());
        QTest::addRow("idle") << EnrollmentState::idle() << false << ThisMacContent::pending
                              << QStringLiteral("pendingCard");
        QTest::addRow("working") << EnrollmentState::working() << false << ThisMacContent::pending
                                 << QStringLiteral("pendingCard");
        QTest::addRow("failed") << failed << false << ThisMacContent::failed << QStringLiteral("failureCard");
        QTest::addRow("connected") << EnrollmentState::connected() << false << ThisMacContent::connected
                                   << QStringLiteral("connectedCard");
        QTest::addRow("connected, needs a fix")
            << EnrollmentState::connected() << true << ThisMacContent::connectionProblem
            << QStringLiteral("connectionProblemCard");
        // A broken credential shows only once connected.
        QTest::addRow("working, needs a fix")
            << EnrollmentState::working() << true << ThisMacContent::pending << QStringLiteral("pendingCard");
        // A failure outranks needsFix. The card stays the failure card with its "Try again"
        // button.
        QTest::addRow("failed, needs a fix")
            << failed << true << ThisMacContent::failed << QStringLiteral("failureCard");
    }
    void content() {
        QFETCH(EnrollmentState, enrollment);
        QFETCH(bool, needsFix);
        QFETCH(ThisMacContent, content);
        QFETCH(QString, card);
        // The pure mapping must agree with the rendered step, so if thisMacContent changes, this
        // row fails unless the widget follows.
        QCOMPARE(thisMacContent(enrollment, needsFix), content);

        ScreenHarness h;
        h.fixture.signIn();
        h.store().setStep(SetupStep::thisMac);
        // needsFix comes from real store state. Connectivity "credential_unavailable" must make
        // needsConnectionFix() true, and "connected" must make it false. The following QCOMPARE
        // asserts this before the step is built.
        h.store().setLocal(
            enrolledLocal(needsFix ? QStringLiteral("credential_unavailable") : QStringLiteral("connected")));
        h.store().setMachine(thisMachine());
        h.store().setEnrollment(enrollment);
        QCOMPARE(h.store().needsConnectionFix(), needsFix);
        // The step is created only after the store is fully set, so this checks its first
        // rendering, not its reaction to changes.
        auto* step = showStep(h);

        QVERIFY(step->currentCard());
        QCOMPARE(step->currentCard()->objectName(), card);
        QVERIFY(isShown(step->currentCard()));
        // "Connected" here comes from the enrollment alone. The "connected, needs a fix" row
        // therefore still expects the privacy and tip rows and an enabled Continue.
        const bool connected = enrollment.is<EnrollmentState::Connected>();
        QCOMPARE(isShown(byObjectName(h.window(), QStringLiteral("privacyRow"))), connected);
        QCOMPARE(isShown(byObjectName(h.window(), QStringLiteral("tipRow"))), connected);
        QCOMPARE(showsText(h.window(), privacyText), connected);
        QCOMPARE(showsText(h.window(), tipText), connected);
        // "Continue" goes on exactly when connected, a connection problem included; never busy.
        QCOMPARE(continueButton(h.window())->isEnabled(), connected);
        QVERIFY(!continueButton(h.window())->isBusy());
        // The step has no way back.
        QVERIFY(!byObjectName(h.window(), QStringLiteral("backButton")));
        QVERIFY(!button(h.window(), QStringLiteral("Back")));

        // Per-content checks. Pending shows the connecting text. Failed must be a VTInlineError
        // with connectFailure's title and a "Try again" fixButton. A connection problem must be a
        // VTConnectionProblemCard with a problem set, and no connectedCard anywhere in the window.
        if (content == ThisMacContent::pending) {
            QVERIFY(showsText(h.window(), QStringLiteral("Connecting this Mac…")));
        } else if (content == ThisMacContent::failed) {
            auto* error = qobject_cast<VTInlineError*>(step->currentCard());
            QVERIFY(error);
            QCOMPARE(error->titleText()->text(), connectFailure().title);
            QVERIFY(error->fixButton());
            QCOMPARE(error->fixButton()->text(), QStringLiteral("Try again"));
        } else if (content == ThisMacContent::connectionProblem) {
            auto* problem = qobject_cast<VTConnectionProblemCard*>(step->currentCard());
            QVERIFY(problem && problem->problem());
            QVERIFY(!byObjectName(h.window(), QStringLiteral("connectedCard")));
        }
    }

    // Checks the fixed copy of a connected step: the title, the subtitle, both information rows
    // and the Continue label.
    void textsAndRows() {
        ScreenHarness h;
        connectedMac(h);
        showStep(h);
        QVERIFY(showsText(h.window(), QStringLiteral("Connect this Mac")));
        QVERIFY(showsText(
            h.window(),
            QStringLiteral("Signing in shares this Mac with your account, so your phone can use it.")));
        QVERIFY(showsText(h.window(), privacyText));
        QVERIFY(showsText(h.window(), tipText));
        QVERIFY(button(h.window(), QStringLiteral("Continue")));
    }

    // The pending card is the same from idle to working: its 15-second wait runs on.
    void pendingCardSurvivesIdleToWorking() {
        ScreenHarness h;
        h.fixture.signIn();
        h.store().setStep(SetupStep::thisMac);
        auto* step = showStep(h);
        // Keeps the card from the idle state. Comparing pointers after the switch to working
        // proves the card was not rebuilt.
        QWidget* pending = step->currentCard();
        QCOMPARE(pending->objectName(), QStringLiteral("pendingCard"));
        h.store().setEnrollment(EnrollmentState::working());
        h.settle();
        QCOMPARE(step->currentCard(), pending);
        // Moves the harness on by the 15-second wait. The connecting label then has to report
        // isSlow(), which holds only if its wait did not restart when the enrollment changed.
        h.advance(15);
        auto* label = byObjectName<VTPendingLabel>(h.window(), QStringLiteral("connectingLabel"));
        QVERIFY(label && label->isSlow());
    }

    // A new failure right after another shows its own copy.
    void anotherFailureShowsItsCopy() {
        ScreenHarness h;
        h.fixture.signIn();
        // The step opens on one failure. A second one follows with no other enrollment state in
        // between.
        h.store().setEnrollment(EnrollmentState::failed(connectFailure()));
        auto* step = showStep(h);
        // Copies connectFailure() and changes only the title. Matching the new title proves the
        // card replaced its text instead of keeping the first copy.
        ErrorCopy other = connectFailure();
        other.title = QStringLiteral("Couldn't reach Veltrune.");
        h.store().setEnrollment(EnrollmentState::failed(other));
        h.settle();
        auto* error = qobject_cast<VTInlineError*>(step->currentCard());
        QVERIFY(error);
        QCOMPARE(error->titleText()->text(), other.title);
    }

    // Clicking Continue on a connected step must add thisMac to the completed steps and move the
    // store on to folders.
    void continueAdvances() {
        ScreenHarness h;
        connectedMac(h);
        showStep(h);
        click(continueButton(h.window()));
        h.settle();
        QVERIFY(h.store().completed().contains(SetupStep::thisMac));
        QCOMPARE(h.store().step(), SetupStep::folders);
    }

    // ---- "Try again" ------------------------------------------------------------------------

    void retry_data() {
        QTest::addColumn<QString>("connectivity"); // empty: no local status
        QTest::addColumn<ThisMacRetry>("retry");
        // Only the exact string "credential_rejected" yields shareAgain. Every other row falls
        // back to connect, including the same word with a trailing space and the case with no
        // local status at all.
        QTest::addRow("credential rejected")
            << QStringLiteral("credential_rejected") << ThisMacRetry::shareAgain;
        QTest::addRow("credential unavailable")
            << QStringLiteral("credential_unavailable") << ThisMacRetry::connect;
        QTest::addRow("connected") << QStringLiteral("connected") << ThisMacRetry::connect;
        QTest::addRow("almost rejected") << QStringLiteral("credential_rejected ") << ThisMacRetry::connect;
        QTest::addRow("no local status") << QString() << ThisMacRetry::connect;
    }
    void retry() {
        QFETCH(QString, connectivity);
        QFETCH(ThisMacRetry, retry);
        // Checks the pure choice before the same connectivity is played through the store and the
        // step.
        QCOMPARE(thisMacRetry(localWith(connectivity)), retry);

        ScreenHarness h;
        // Connecting afresh installs the shipped agent service first; sharing again does not.
        h.fixture.runtime->needed = true;
        // The agent's "status" command is held on this latch and scripted to fail with an agent
        // error. The store therefore stays Working until the latch opens, and then lands on a new
        // failure.
        Latch agentAnswers;
        h.fixture.agent->holdUntil(QStringLiteral("status"), agentAnswers);
        h.fixture.agent->fail(QStringLiteral("status"),
                              HostedError::agent(QStringLiteral("The Veltrune service didn't answer.")));
        h.fixture.signIn();
        h.store().setStep(SetupStep::thisMac);
        h.store().setLocal(localWith(connectivity));
        h.store().setEnrollment(EnrollmentState::failed(connectFailure()));
        auto* step = showStep(h);

        // Clicks the failure card's fixButton. The cast relies on the failed enrollment set above,
        // which the content table maps to a VTInlineError.
        click(qobject_cast<VTInlineError*>(step->currentCard())->fixButton());
        // The store took it up: connecting shows the pending card until the agent answers.
        h.settle();
        QVERIFY(h.store().enrollment().is<EnrollmentState::Working>());
        QCOMPARE(step->currentCard()->objectName(), QStringLiteral("pendingCard"));
        // Releases the held "status" call so it completes with its scripted error.
        agentAnswers.open();
        h.settle();
        QCOMPARE(h.fixture.runtime->installs(), retry == ThisMacRetry::connect ? 1 : 0);
        // Both retry kinds send exactly one agent command, "status".
        QCOMPARE(h.fixture.agent->commands(), QStringList{QStringLiteral("status")});
        // The new failure shows, with its own copy.
        QVERIFY(h.store().enrollment().is<EnrollmentState::Failed>());
        auto* error = qobject_cast<VTInlineError*>(step->currentCard());
        QVERIFY(error);
        // The expected title is read from the store's new Failed state. The card must show
        // whatever copy the store derives from the agent error.
        QCOMPARE(error->titleText()->text(),
                 h.store().enrollment().as<EnrollmentState::Failed>()->copy.title);
        QVERIFY(error->fixButton());
    }

    // "Try again" from the keyboard goes with its card: the focus follows to what comes after
    // the pending card (Rename once connected, the new "Try again" after another failure), and
    // the connection is spoken.
    void tryAgainLeadsTheFocusToTheNextCard_data() {
        // connects decides whether the retry ends Connected or Failed again. focused is the object
        // name that must hold focus afterwards: renameButton or fixButton.
        QTest::addColumn<bool>("connects");
        QTest::addColumn<QString>("focused");
        QTest::addRow("connected") << true << QStringLiteral("renameButton");
        QTest::addRow("failed again") << false << QStringLiteral("fixButton");
    }
    void tryAgainLeadsTheFocusToTheNextCard() {
        QFETCH(bool, connects);
        QFETCH(QString, focused);
        ScreenHarness h;
        // This latch is never opened, so the agent's "status" call stays pending. The test then
        // drives the enrollment itself with setEnrollment.
        Latch never;
        h.fixture.agent->holdUntil(QStringLiteral("status"), never);
        h.fixture.signIn();
        h.store().setStep(SetupStep::thisMac);
        h.store().setLocal(localWith(QStringLiteral("connected")));
        h.store().setEnrollment(EnrollmentState::failed(connectFailure()));
        // Hosts the step in a WizardStepStage through a factory, so card changes run through the
        // stage. The window must then be active for keyboard focus to be checked.
        auto* stage = new WizardStepStage;
        stage->show(QStringLiteral("thisMac"), [&h] { return new ThisMacStep(h.store()); }, WizardStepTransition{});
        h.show(stage);
        h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        auto* step = h.window()->findChild<ThisMacStep*>();
        QWidget* retry = qobject_cast<VTInlineError*>(step->currentCard())->fixButton();
        // A tab-focus reason plus a Space press make this a keyboard activation of "Try again".
        // That is the case where focus has to be carried to the next card.
        retry->setFocus(Qt::TabFocusReason);
        QTest::keyClick(retry, Qt::Key_Space);
        h.settle();
        // Sets Working explicitly, so the pending card stands between the old and the new card
        // whatever the held agent call has done.
        h.store().setEnrollment(EnrollmentState::working());
        h.settle();
        // Clears earlier announcements, so the final check sees only what was announced for the
        // last state.
        h.ui().announcements().clear();
        if (connects) {
            connectedMac(h);
        } else {
            ErrorCopy again = connectFailure();
            again.title = QStringLiteral("Couldn't share this Mac.");
            h.store().setEnrollment(EnrollmentState::failed(again));
        }
        h.settle();
        h.settle();
        // The window's focus: the offscreen platform takes the window's activation away when
        // the focused control is deleted, which a desktop does not.
        QWidget* focus = h.window()->focusWidget();
        // Focus must rest on a visible widget inside the step. On failure the message prints the
        // focused widget's object name, or "nothing".
        QVERIFY2(focus && focus->isVisible() && step->isAncestorOf(focus), focus ? qPrintable(focus->objectName()) : "nothing");
        QCOMPARE(focus->objectName(), focused);
        QVERIFY(!h.ui().announcements().isEmpty());
        if (connects) {
            // Only the connected row checks the wording. It must end with macName from the test
            // data.
            QCOMPARE(h.ui().announcements().last().text, QStringLiteral("This Mac is connected as ") + macName);
        }
    }

    // ---- The footnote -----------------------------------------------------------------------

    void footnote_data() {
        // enrolled sets an enrolled local status. completed marks welcome, account and thisMac as
        // completed. The footnote, and safeToClose(), must be on only when both hold, whatever the
        // enrollment shows.
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<bool>("completed");
        QTest::addColumn<EnrollmentState>("enrollment");
        QTest::addRow("enrolled, step completed") << true << true << EnrollmentState::connected();
        QTest::addRow("enrolled, step not completed") << true << false << EnrollmentState::connected();
        QTest::addRow("not enrolled, step completed") << false << true << EnrollmentState::connected();
        // Whatever the content shows.
        QTest::addRow("safe while connecting again") << true << true << EnrollmentState::working();
        QTest::addRow("safe after a failure") << true << true << EnrollmentState::failed(connectFailure());
    }
    void footnote() {
        QFETCH(bool, enrolled);
        QFETCH(bool, completed);
        QFETCH(EnrollmentState, enrollment);
        ScreenHarness h;
        h.fixture.signIn();
        h.store().setStep(SetupStep::thisMac);
        if (enrolled) {
            h.store().setLocal(enrolledLocal());
        }
        if (completed) {
            h.store().setCompleted({SetupStep::welcome, SetupStep::account, SetupStep::thisMac});
        }
        h.store().setEnrollment(enrollment);
        showStep(h);
        const bool safe = enrolled && completed;
        QCOMPARE(h.store().safeToClose(), safe);
        QCOMPARE(showsText(h.window(), footnoteText), safe);

        // It follows the store.
        h.store().setCompleted(completed ? QSet<SetupStep>{} : QSet<SetupStep>{SetupStep::thisMac});
        h.settle();
        QCOMPARE(showsText(h.window(), footnoteText), enrolled && !completed);
    }

    // ---- Pictures ---------------------------------------------------------------------------

    void snapshots() {
        // One harness walks through pending, failed, connected and connection problem in that
        // order, taking a picture after each. Each state builds on the store left by the previous
        // one.
        ScreenHarness h;
        h.fixture.signIn();
        h.store().setStep(SetupStep::thisMac);
        // Only welcome and account are completed, so the footnote stays off in the pending and
        // failed pictures.
        h.store().setCompleted({SetupStep::welcome, SetupStep::account});
        h.store().setEnrollment(EnrollmentState::working());
        showStep(h, QSize(744, 620));
        h.snapshot(QStringLiteral("wizard-this-mac-pending"));

        h.store().setEnrollment(EnrollmentState::failed(connectFailure()));
        h.settle();
        h.snapshot(QStringLiteral("wizard-this-mac-failed"));

        h.store().setLocal(enrolledLocal());
        h.store().setMachine(thisMachine());
        h.store().setEnrollment(EnrollmentState::connected());
        // thisMac is now completed and the local status enrolled, so the connected picture carries
        // the footnote.
        h.store().setCompleted({SetupStep::welcome, SetupStep::account, SetupStep::thisMac});
        h.settle();
        h.snapshot(QStringLiteral("wizard-this-mac-connected"));

        // Only the local connectivity changes, to "credential_rejected". The enrollment stays
        // Connected for the connection-problem picture.
        h.store().setLocal(enrolledLocal(QStringLiteral("credential_rejected")));
        h.settle();
        h.snapshot(QStringLiteral("wizard-this-mac-connection-problem"));
    }
};

// QTEST_MAIN supplies main() and runs every private slot. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(ThisMacStepTest)
#include "tst_ThisMacStep.moc"
