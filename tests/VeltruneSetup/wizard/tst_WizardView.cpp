// The wizard's frame: the rail's row states, clicks, note, version line and spoken texts; the
// step holder that makes each step's screen afresh; the transition by Reduce Motion.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/AppVersionFooter.h"
#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/AccountStep.h"
#include "VeltruneSetup/wizard/WelcomeStep.h"
#include "VeltruneSetup/wizard/WizardRail.h"
#include "VeltruneSetup/wizard/WizardRailPresenter.h"
#include "VeltruneSetup/wizard/WizardRailRow.h"
#include "VeltruneSetup/wizard/WizardStepFactory.h"
#include "VeltruneSetup/wizard/WizardStepStage.h"
#include "VeltruneSetup/wizard/WizardView.h"

#include <QAccessible>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVariantAnimation>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Builds a QSet from a brace list so a data row can name its completed steps inline. For example,
// steps({SetupStep::welcome}) gives a one-element set; a repeated step collapses, as in any QSet.
QSet<SetupStep> steps(std::initializer_list<SetupStep> list) {
    return QSet<SetupStep>(list.begin(), list.end());
}

// Each row as two letters: C(urrent), D(one) or - ; R(eachable) or -.
QString encode(const std::vector<RailRow>& rows) {
    QStringList parts;
    for (const RailRow& row : rows) {
        QString part;
        // Current is tested before done, so a row that is both current and done prints C. The "a
        // completed current step is drawn as current" case relies on this order.
        part += row.current ? QLatin1Char('C') : row.done ? QLatin1Char('D') : QLatin1Char('-');
        part += row.reachable ? QLatin1Char('R') : QLatin1Char('-');
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

// Signs in and stores a local status that is enrolled, with the default user as owner. This is
// what the rail's enrolled-only parts look at. It leaves the current step and the completed set as
// they were, so callers set those afterwards.
void makeEnrolled(ScreenHarness& h) {
    h.fixture.signIn();
    LocalAgentStatus status;
    status.enrolled = true;
    status.ownerId = StoreFixture::defaultUser().id;
    status.machineId = QStringLiteral("machine-1");
    h.store().setLocal(status);
}

// Reads the text that assistive technology would hear for a widget. It returns an empty string
// when Qt has no accessible interface for it, so a missing interface shows up as a QCOMPARE
// mismatch rather than a crash.
QString spoken(QWidget* widget, QAccessible::Text text) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    return iface ? iface->text(text) : QString();
}

} // namespace

// Each slot builds its own ScreenHarness with a fresh store, so no step, completed set or
// environment flag carries over between slots or data rows.
class WizardViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each expected string holds eight two-letter codes from encode, one per step in rail order.
    // For example, "after Get started" expects welcome done and reachable (DR), account current
    // and reachable (CR), and the other six rows neither.
    void railRowStates_data() {
        QTest::addColumn<SetupStep>("current");
        QTest::addColumn<QSet<SetupStep>>("completed");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<QString>("rows");
        QTest::addRow("first run") << SetupStep::welcome << QSet<SetupStep>() << false << false
                                   << QStringLiteral("CR -- -- -- -- -- -- --");
        QTest::addRow("after Get started") << SetupStep::account << steps({SetupStep::welcome}) << false
                                           << false << QStringLiteral("DR CR -- -- -- -- -- --");
        // Here welcome and account are expected as D-: completed, yet not reachable once signed
        // in. Folders, providers and done are also D-, while This Mac alone is CR. Being done
        // therefore never makes a row clickable on its own.
        QTest::addRow("signed in, not enrolled, later steps done before")
            << SetupStep::thisMac
            << steps({SetupStep::welcome, SetupStep::account, SetupStep::folders, SetupStep::providers,
                      SetupStep::done})
            << true << false << QStringLiteral("D- D- CR D- D- -- -- D-");
        QTest::addRow("signed in, enrolled, on folders")
            << SetupStep::folders << steps({SetupStep::welcome, SetupStep::account, SetupStep::thisMac})
            << true << true << QStringLiteral("D- D- DR CR -- -- -- --");
        // The expected -R for stay available shows that a row can be reachable without being done
        // or current: it is the row right after a current step that is already completed.
        QTest::addRow("a completed current step is drawn as current")
            << SetupStep::providers
            << steps({SetupStep::welcome, SetupStep::account, SetupStep::thisMac, SetupStep::folders,
                      SetupStep::providers})
            << true << true << QStringLiteral("D- D- DR DR CR -R -- --");
    }
    void railRowStates() {
        QFETCH(SetupStep, current);
        QFETCH(QSet<SetupStep>, completed);
        QFETCH(bool, signedIn);
        QFETCH(bool, enrolled);
        QFETCH(QString, rows);
        // railRows is called directly, so this checks the row model alone, with no widget or store
        // involved.
        QCOMPARE(encode(railRows(current, completed, signedIn, enrolled)), rows);
    }

    // The first half checks the RailRow texts with no widget. "step 3 of 8" is This Mac's place
    // among the eight steps. For the spoken value, current wins over done, and done wins over not
    // done.
    void spokenRowTexts() {
        RailRow row;
        row.step = SetupStep::thisMac;
        QCOMPARE(row.accessibleLabel(), QStringLiteral("This Mac, step 3 of 8"));
        QCOMPARE(row.accessibleValue(), QStringLiteral("Not done"));
        row.done = true;
        QCOMPARE(row.accessibleValue(), QStringLiteral("Done"));
        row.current = true;
        QCOMPARE(row.accessibleValue(), QStringLiteral("Current step"));
        QVERIFY(!row.clickable());

        // The second half checks that the same texts reach the accessibility layer through the
        // real rail. Row 7 is the last row, the Done step: its name reads "Done, step 8 of 8"
        // while its value is still "Not done".
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setCompleted(steps({SetupStep::welcome}));
        h.show(new WizardView(h.store()));
        auto* rail = byObjectName<WizardRail>(h.window(), QStringLiteral("wizardRail"));
        QCOMPARE(spoken(rail->rows()[0], QAccessible::Name), QStringLiteral("Welcome, step 1 of 8"));
        QCOMPARE(spoken(rail->rows()[0], QAccessible::Value), QStringLiteral("Done"));
        QCOMPARE(spoken(rail->rows()[1], QAccessible::Value), QStringLiteral("Current step"));
        QCOMPARE(spoken(rail->rows()[7], QAccessible::Name), QStringLiteral("Done, step 8 of 8"));
        QCOMPARE(spoken(rail->rows()[7], QAccessible::Value), QStringLiteral("Not done"));
        // The version line shows the footer label unchanged, but is spoken with a "Version "
        // prefix.
        QCOMPARE(rail->versionText()->text(), AppVersionFooter::label());
        QCOMPARE(rail->versionText()->accessibleName(),
                 QStringLiteral("Version ") + AppVersionFooter::label());
        QVERIFY(byAccessibleName(h.window(), QStringLiteral("Veltrune, Set up this Mac")));
        QVERIFY(byAccessibleName(h.window(), QStringLiteral("Setup steps")));
    }

    // With account current and only welcome completed, the rail rows are DR CR --: only row 0 can
    // be clicked.
    void clicksVisitReachableSteps() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setCompleted(steps({SetupStep::welcome}));
        h.show(new WizardView(h.store()));
        auto* rail = byObjectName<WizardRail>(h.window(), QStringLiteral("wizardRail"));
        // The current row and rows out of reach cannot be clicked.
        QVERIFY(!rail->rows()[1]->isEnabled());
        QVERIFY(!rail->rows()[2]->isEnabled());
        // The row's click is called directly rather than through the mouse helper. Even so, the
        // step must stay at account, because row 2 is out of reach.
        rail->rows()[2]->click();
        h.settle();
        QCOMPARE(h.store().step(), SetupStep::account);
        // Clicking the welcome row moves the store back to welcome. After settling, the rows are
        // rebuilt, so row 0 now reports current.
        click(rail->rows()[0]);
        h.settle();
        QCOMPARE(h.store().step(), SetupStep::welcome);
        QVERIFY(rail->rows()[0]->row().current);
        // Account was never completed, so the rail cannot jump forward to it.
        QVERIFY(!rail->rows()[1]->isEnabled());
    }

    // generation counts the screens the step holder has made; showing the view makes the first
    // one.
    void aStepChangeMakesTheScreenAfresh() {
        ScreenHarness h;
        auto* view = new WizardView(h.store());
        h.show(view);
        QPointer<QWidget> welcome = view->currentStep();
        QVERIFY(qobject_cast<WelcomeStep*>(welcome.data()));
        QCOMPARE(view->stepHolder()->generation(), 1);

        // A change that is not a step change keeps the screen.
        h.store().setConnection(ConnectionState::offline);
        h.settle();
        QCOMPARE(view->currentStep(), welcome.data());

        // Starting account creation moves to the account step. The QPointer turning null proves
        // the welcome screen was deleted rather than hidden.
        h.store().begin(AccountMode::create);
        h.settle();
        QVERIFY(welcome.isNull());
        QVERIFY(qobject_cast<AccountStep*>(view->currentStep()));
        QPointer<QWidget> account = view->currentStep();

        // Back returns to welcome with a new WelcomeStep object. generation 3 counts welcome, then
        // account, then welcome again.
        click(button(h.window(), QStringLiteral("Back")));
        h.settle();
        QVERIFY(account.isNull());
        QVERIFY(qobject_cast<WelcomeStep*>(view->currentStep()));
        QVERIFY(view->currentStep() != welcome.data());
        QCOMPARE(view->stepHolder()->generation(), 3);
    }

    // The expected names carry the veltrune:: prefix because metaObject()->className() gives the
    // namespace-qualified class name.
    void stepFactoryMakesEachStepsScreen_data() {
        QTest::addColumn<SetupStep>("step");
        QTest::addColumn<QString>("screen");
        QTest::addRow("welcome") << SetupStep::welcome << QStringLiteral("veltrune::WelcomeStep");
        QTest::addRow("account") << SetupStep::account << QStringLiteral("veltrune::AccountStep");
        QTest::addRow("this Mac") << SetupStep::thisMac << QStringLiteral("veltrune::ThisMacStep");
        QTest::addRow("folders") << SetupStep::folders << QStringLiteral("veltrune::FoldersStep");
        QTest::addRow("providers") << SetupStep::providers << QStringLiteral("veltrune::ProvidersStep");
        QTest::addRow("stay available")
            << SetupStep::stayAvailable << QStringLiteral("veltrune::StayAvailableStep");
        QTest::addRow("phone") << SetupStep::phone << QStringLiteral("veltrune::PhoneStep");
        QTest::addRow("done") << SetupStep::done << QStringLiteral("veltrune::DoneStep");
    }
    void stepFactoryMakesEachStepsScreen() {
        QFETCH(SetupStep, step);
        QFETCH(QString, screen);
        ScreenHarness h;
        // The unique_ptr deletes the made screen when the slot ends; only its class name is
        // compared.
        std::unique_ptr<QWidget> made(makeWizardStep(step, h.store()));
        QCOMPARE(QString::fromLatin1(made->metaObject()->className()), screen);
    }

    // Across these rows the note shows only when the Mac is enrolled and the current step is not
    // done.
    void safeToCloseNote_data() {
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<SetupStep>("step");
        QTest::addColumn<bool>("shown");
        QTest::addRow("enrolled, This Mac done") << true << SetupStep::folders << true;
        QTest::addRow("enrolled, on Done") << true << SetupStep::done << false;
        QTest::addRow("not enrolled") << false << SetupStep::folders << false;
    }
    void safeToCloseNote() {
        QFETCH(bool, enrolled);
        QFETCH(SetupStep, step);
        QFETCH(bool, shown);
        ScreenHarness h;
        if (enrolled) {
            makeEnrolled(h);
        }
        // Every row gets the same completed set, so only enrollment and the current step differ
        // between cases.
        h.store().setCompleted(steps({SetupStep::welcome, SetupStep::account, SetupStep::thisMac}));
        h.store().setStep(step);
        h.show(new WizardView(h.store()));
        auto* rail = byObjectName<WizardRail>(h.window(), QStringLiteral("wizardRail"));
        QCOMPARE(isShown(rail->safeToCloseNote()), shown);
        // The done step says the same in its subtitle: only the rail counts here.
        QCOMPARE(showsText(rail, QStringLiteral("You can close this window. Veltrune keeps running.")),
                 shown);
        // The free function railShowsSafeToCloseNote must agree with what the widget shows, so the
        // rule can be checked without building the rail.
        QCOMPARE(railShowsSafeToCloseNote(enrolled, step), shown);
    }

    void transitionFollowsReduceMotion() {
        const WizardStepTransition reduced = wizardStepTransition(true);
        // 0.12 and 0.28 seconds become the 120 ms and 280 ms animation durations checked in
        // aStepChangeStartsItsTransition.
        QCOMPARE(reduced.seconds, 0.12);
        QCOMPARE(reduced.easing, QEasingCurve::Linear);
        QCOMPARE(reduced.insertionOffsetY, 0);
        QVERIFY(reduced.insertionFades && reduced.removalFades);
        const WizardStepTransition normal = wizardStepTransition(false);
        QCOMPARE(normal.seconds, 0.28);
        QCOMPARE(normal.easing, QEasingCurve::OutCubic);
        QCOMPARE(normal.insertionOffsetY, 8);
        QCOMPARE(normal.removalOffsetY, 0);
        QVERIFY(normal.insertionFades && normal.removalFades);

        ScreenHarness h;
        auto* view = new WizardView(h.store());
        h.show(view);
        QCOMPARE(view->transition(), normal);
        // Changing the environment flag alone changes the view's transition, with no step change
        // needed.
        h.ui().env().setReduceMotion(true);
        QCOMPARE(view->transition(), reduced);
    }

    void aStepChangeStartsItsTransition_data() {
        QTest::addColumn<bool>("reduceMotion");
        QTest::addColumn<int>("durationMs");
        QTest::addColumn<int>("easing");
        // startOffset is how many pixels below its resting place the step holder sits when the
        // transition starts.
        QTest::addColumn<int>("startOffset");
        QTest::addRow("motion") << false << 280 << int(QEasingCurve::OutCubic) << 8;
        QTest::addRow("reduce motion") << true << 120 << int(QEasingCurve::Linear) << 0;
    }
    void aStepChangeStartsItsTransition() {
        QFETCH(bool, reduceMotion);
        QFETCH(int, durationMs);
        QFETCH(int, easing);
        QFETCH(int, startOffset);
        ScreenHarness h;
        auto* view = new WizardView(h.store());
        h.show(view);
        // Transitions start paused, so the animation stays at time 0 and the test moves it with
        // setCurrentTime. Animations are enabled only after the first screen is shown, so that
        // screen had no transition.
        view->stage()->setStartsTransitionsPaused(true);
        h.ui().env().setAnimationsEnabled(true);
        h.ui().env().setReduceMotion(reduceMotion);
        // The resting position is taken before the step change, so the offsets below are measured
        // from it.
        const QPoint rest = view->stepHolder()->pos();
        h.store().begin(AccountMode::create);
        h.settle();
        // The new step is there at once, transparent and (with motion) 8 points low; the old one's
        // picture lies over it to fade out where it stood.
        QVERIFY(qobject_cast<AccountStep*>(view->currentStep()));
        QVariantAnimation* animation = view->stage()->animation();
        QVERIFY(animation);
        QCOMPARE(animation->duration(), durationMs);
        QCOMPARE(int(animation->easingCurve().type()), easing);
        auto* entering = qobject_cast<QGraphicsOpacityEffect*>(view->stepHolder()->graphicsEffect());
        QVERIFY(entering);
        QCOMPARE(entering->opacity(), 0.0);
        // This is 8 with motion and 0 with Reduce Motion, matching insertionOffsetY.
        QCOMPARE(view->stepHolder()->pos().y() - rest.y(), startOffset);
        auto* leaving = byObjectName<QLabel>(h.window(), QStringLiteral("leavingStep"));
        QVERIFY(leaving);
        QVERIFY(!leaving->pixmap().isNull());
        // The picture of the old screen sits exactly where the step holder rests, so it fades out
        // in place.
        QCOMPARE(leaving->pos(), rest);

        // Halfway, then the end: the new step in place and opaque, the picture gone.
        animation->setCurrentTime(durationMs / 2);
        QVERIFY(entering->opacity() > 0.0 && entering->opacity() < 1.0);
        animation->setCurrentTime(durationMs);
        // Settling lets the finished animation clean up. After that, no animation, leaving picture
        // or opacity effect may remain.
        h.settle();
        QVERIFY(!view->stage()->animation());
        QVERIFY(!byObjectName<QLabel>(h.window(), QStringLiteral("leavingStep")));
        QVERIFY(!view->stepHolder()->graphicsEffect());
        QCOMPARE(view->stepHolder()->pos(), rest);
    }

    // A second step change arrives while the first transition is still paused.
    void aNewChangeEndsTheRunningTransition() {
        ScreenHarness h;
        auto* view = new WizardView(h.store());
        h.show(view);
        view->stage()->setStartsTransitionsPaused(true);
        h.ui().env().setAnimationsEnabled(true);
        h.store().begin(AccountMode::create);
        h.settle();
        h.store().setStep(SetupStep::welcome);
        h.settle();
        // Exactly one leaving picture remains, so the earlier one was removed when the second
        // transition began.
        QCOMPARE(h.window()->findChildren<QLabel*>(QStringLiteral("leavingStep")).size(), 1);
        // With animations off, the third change ends the running transition and starts none.
        h.ui().env().setAnimationsEnabled(false);
        h.store().setStep(SetupStep::account);
        h.settle();
        QVERIFY(!view->stage()->animation());
        QVERIFY(!byObjectName<QLabel>(h.window(), QStringLiteral("leavingStep")));
        QVERIFY(!view->stepHolder()->graphicsEffect());
    }

    void layout() {
        ScreenHarness h;
        auto* view = new WizardView(h.store());
        h.show(view, QSize(980, 720));
        QCOMPARE(view->rail()->width(), WizardView::railWidth);
        // The step starts after the rail and its hairline.
        QCOMPARE(view->stepHolder()->mapTo(h.window(), QPoint()).x(), WizardView::railWidth + 1);
    }

    void snapshots() {
        ScreenHarness h;
        h.store().setStep(SetupStep::account);
        h.store().setCompleted(steps({SetupStep::welcome}));
        h.show(new WizardView(h.store()), QSize(980, 720));
        h.snapshot(QStringLiteral("wizard-frame-account"));
        h.store().setStep(SetupStep::welcome);
        // An empty completed set returns the rail to its first-run look.
        h.store().setCompleted({});
        h.settle();
        h.snapshot(QStringLiteral("wizard-frame-welcome"));
        // Enrolling comes after the welcome snapshot, so only the third snapshot shows an enrolled
        // frame.
        makeEnrolled(h);
        h.store().setCompleted(steps({SetupStep::welcome, SetupStep::account, SetupStep::thisMac}));
        h.store().setStep(SetupStep::folders);
        h.settle();
        h.snapshot(QStringLiteral("wizard-frame-later-step"));
    }
};

QTEST_MAIN(WizardViewTest)
#include "tst_WizardView.moc"
