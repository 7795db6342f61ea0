// The root view: the screen by phase, the launch label, activation refreshes, links, the
// signed-out sheet and the start-up task.
#include "VeltruneSetup/shell/RootView.h"

#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/dashboard/DashboardView.h"
#include "VeltruneSetup/shell/LaunchView.h"
#include "VeltruneSetup/shell/SignedOutSheet.h"
#include "VeltruneSetup/wizard/WizardView.h"
#include "tests/support/screens/ScreenHarness.h"

#include <QAccessible>
#include <QPointer>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Counts the requests the fake transport has recorded. Comparing the count before and after an
// action shows whether the action reached the hosted service.
int hostedRequests(ScreenHarness& h) {
    return static_cast<int>(h.fixture.transport().requests().size());
}

// Whether assistive technology, walking the accessible children down from `from`, reaches an
// element of `role` named `name`.
bool reaches(QAccessibleInterface* from, QAccessible::Role role, const QString& name, int depth = 0) {
    // A null interface, or a walk deeper than 40 levels, ends that branch without a match.
    if (!from || depth > 40) {
        return false;
    }
    // A match needs both the role and the accessible name.
    if (from->role() == role && from->text(QAccessible::Name) == name) {
        return true;
    }
    // The walk is depth-first and returns true at the first child subtree that matches.
    for (int index = 0; index < from->childCount(); ++index) {
        if (reaches(from->child(index), role, name, depth + 1)) {
            return true;
        }
    }
    return false;
}

} // namespace

class RootViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The expected screen is a class name without its namespace. The test adds "veltrune::" before
    // comparing it with the class name the meta-object reports.
    void screenByPhase_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<QString>("screen");
        QTest::addRow("launching") << int(AppPhase::launching) << "LaunchView";
        QTest::addRow("setup") << int(AppPhase::setup) << "WizardView";
        QTest::addRow("dashboard") << int(AppPhase::dashboard) << "DashboardView";
    }
    void screenByPhase() {
        QFETCH(int, phase);
        QFETCH(QString, screen);
        ScreenHarness h;
        AppRouter router;
        auto* root = new RootView(h.store(), router);
        h.show(root);
        h.store().setPhase(AppPhase(phase));
        h.settle();
        QVERIFY(root->currentScreen());
        QCOMPARE(QString::fromLatin1(root->currentScreen()->metaObject()->className()),
                 QStringLiteral("veltrune::") + screen);
    }

    // A step change inside setup keeps the same wizard widget. A phase change deletes it, which
    // the QPointer shows as null.
    void newScreenOnlyOnAPhaseChange() {
        ScreenHarness h;
        AppRouter router;
        auto* root = new RootView(h.store(), router);
        h.show(root);
        h.store().setPhase(AppPhase::setup);
        h.settle();
        QPointer<QWidget> wizard = root->currentScreen();
        h.store().setStep(SetupStep::account);
        h.settle();
        QCOMPARE(root->currentScreen(), wizard.data());
        h.store().setPhase(AppPhase::dashboard);
        h.settle();
        QVERIFY(wizard.isNull());
    }

    // The status stays hidden at 0.29 s and is revealed by 0.31 s, so the reveal delay falls
    // between the two.
    void launchLabelAfterAMomentAndFollowingSetUp() {
        ScreenHarness h;
        AppRouter router;
        auto* root = new RootView(h.store(), router);
        h.show(root);
        // The fakes let start() finish at once; back to launching gives a fresh launch view.
        h.store().setPhase(AppPhase::launching);
        h.settle();
        auto* launch = qobject_cast<LaunchView*>(root->currentScreen());
        QVERIFY(launch);
        QVERIFY(!launch->isRevealed());
        h.advance(0.29);
        QVERIFY(!launch->isRevealed());
        h.advance(0.02);
        QVERIFY(launch->isRevealed());
        QVERIFY(showsText(h.window(), QStringLiteral("Starting Veltrune…")));
        // The setUpMac activity only changes the label of the same launch view. Clearing the
        // activities brings back "Starting Veltrune…".
        h.store().setActivities({StoreActivity::setUpMac});
        h.settle();
        QCOMPARE(qobject_cast<LaunchView*>(root->currentScreen()), launch);
        QVERIFY(showsText(h.window(), QStringLiteral("Setting up Veltrune on this Mac…")));
        h.store().setActivities({});
        h.settle();
        QVERIFY(showsText(h.window(), QStringLiteral("Starting Veltrune…")));
    }

    // Signing in first gives the dashboard something to refresh. Activation sends no request while
    // launching, and at least one once the dashboard shows.
    void activationRefreshesOnlyAfterLaunching() {
        ScreenHarness h;
        AppRouter router;
        h.fixture.signIn();
        auto* root = new RootView(h.store(), router);
        h.show(root);
        h.store().setPhase(AppPhase::launching);
        h.settle();
        const int before = hostedRequests(h);
        h.activate();
        QCOMPARE(hostedRequests(h), before);
        h.store().setPhase(AppPhase::dashboard);
        h.settle();
        const int inDashboard = hostedRequests(h);
        h.activate();
        QVERIFY(hostedRequests(h) > inDashboard);
    }

    // Showing the view runs start() before the loop begins. The phase has already left launching,
    // and the loop is waiting in the fake sleep.
    void startComesBeforeTheLoopAndStopsWithTheView() {
        ScreenHarness h;
        AppRouter router;
        auto* root = new RootView(h.store(), router);
        h.show(root);
        // start() has chosen a phase; the loop now waits for its first 15 seconds.
        QVERIFY(h.store().phase() != AppPhase::launching);
        QVERIFY(h.fixture.sleep.waiting() >= 1);
        const CancelToken token = root->lifetimeToken();
        QVERIFY(!token.isCancelled());
        // Closing the window cancels the lifetime token, which stops the loop with the view.
        h.close();
        QVERIFY(token.isCancelled());
    }

    // Settling alone does not start the store; only showing the view does.
    void startWaitsUntilTheViewIsOnScreen() {
        ScreenHarness h;
        AppRouter router;
        auto* root = new RootView(h.store(), router);
        // Built but not shown: the launch view is there, the store has not started.
        h.settle();
        QCOMPARE(h.store().phase(), AppPhase::launching);
        QVERIFY(qobject_cast<LaunchView*>(root->currentScreen()));
        h.show(root);
        QVERIFY(h.store().phase() != AppPhase::launching);
        QVERIFY(h.fixture.sleep.waiting() >= 1);
    }

    // The buttons are searched for from the window's own accessible interface, so they must be
    // reachable from the window itself and must not sit inside the backdrop.
    void theScreensReachAssistiveTechnology() {
        // The backdrop is decoration: what the root shows must not sit inside it.
        ScreenHarness h;
        AppRouter router;
        auto* root = new RootView(h.store(), router);
        h.show(root);
        h.store().setPhase(AppPhase::setup);
        h.store().setStep(SetupStep::welcome);
        h.settle();
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(h.window());
        QVERIFY(reaches(window, QAccessible::Button, QStringLiteral("Get started")));
        QVERIFY(reaches(window, QAccessible::Button, QStringLiteral("I already have an account")));
    }

    // The link is handed to the store at once, even while launching. The transport records a
    // request right after settling.
    void linkWhileLaunchingGoesToTheStoreAtOnce() {
        ScreenHarness h;
        AppRouter router;
        auto* root = new RootView(h.store(), router);
        h.show(root);
        h.store().setPhase(AppPhase::launching);
        h.settle();
        const int before = hostedRequests(h);
        root->handleIncoming(
            QUrl(QStringLiteral("veltrune://verify-email?token=abcdefghijklmnopqrstuvwxyz0123456789")));
        h.settle();
        QVERIFY(hostedRequests(h) > before);
    }

    // The sheet is window-modal, and Escape, close() and reject() all leave it showing. A new
    // notice deletes the old sheet and makes a new one.
    void signedOutSheetCannotBeDismissed() {
        ScreenHarness h;
        AppRouter router;
        auto* root = new RootView(h.store(), router);
        h.show(root);
        h.store().setPhase(AppPhase::dashboard);
        h.store().setSignedOutNotice(
            SignedOutNotice(QStringLiteral("You've been signed out"),
                            QStringLiteral("Your session ended. Sign in again to keep going.")));
        h.settle();
        QPointer<SignedOutSheet> sheet = root->signedOutSheet();
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        // Its title is a heading.
        QAccessibleInterface* title =
            QAccessible::queryAccessibleInterface(byObjectName<QWidget>(sheet, QStringLiteral("signedOutTitleText")));
        QCOMPARE(title->role(), QAccessible::Heading);
        QCOMPARE(title->text(QAccessible::Name), QStringLiteral("You've been signed out"));
        QTest::keyClick(sheet, Qt::Key_Escape);
        sheet->close();
        sheet->reject();
        h.settle();
        QVERIFY(sheet && sheet->isVisible());
        // A new notice gives a new sheet.
        h.store().setSignedOutNotice(SignedOutNotice(QStringLiteral("Signed out"), QStringLiteral("Again.")));
        h.settle();
        QVERIFY(sheet.isNull());
        sheet = root->signedOutSheet();
        QVERIFY(sheet);
        // Return accepts the sheet. That clears the notice and moves the app to the sign-in mode
        // of setup's account step.
        QTest::keyClick(sheet, Qt::Key_Return);
        h.settle();
        QVERIFY(sheet.isNull());
        QVERIFY(!h.store().signedOutNotice());
        QCOMPARE(h.store().phase(), AppPhase::setup);
        QCOMPARE(h.store().step(), SetupStep::account);
        QCOMPARE(h.store().accountMode(), AccountMode::signIn);
    }

    void snapshots() {
        ScreenHarness h;
        AppRouter router;
        auto* root = new RootView(h.store(), router);
        h.show(root);
        h.store().setPhase(AppPhase::launching);
        // Half a second passes the reveal delay, so the launch picture includes the status.
        h.advance(0.5);
        h.snapshot(QStringLiteral("shell-launch"));
        h.store().setPhase(AppPhase::setup);
        h.store().setSignedOutNotice(SignedOutNotice(
            QStringLiteral("You've been signed out"),
            QStringLiteral("Your session ended on this Mac. Sign in again to keep your phone connected.")));
        h.settle();
        QVERIFY(root->signedOutSheet());
        root->signedOutSheet()->adjustSize();
        // The sheet is sized to its contents first, and each snapshot gives two pictures.
        QCOMPARE(h.snapshot(root->signedOutSheet(), QStringLiteral("shell-signed-out-sheet")).size(), 2);
    }
};

// The tests build windows, so this needs a full QApplication.
QTEST_MAIN(RootViewTest)
#include "tst_RootView.moc"
