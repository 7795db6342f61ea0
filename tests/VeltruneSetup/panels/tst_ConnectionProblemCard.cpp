// The connection problem card: which problem shows for the agent's connectivity, its buttons'
// actions and busy states, the enrollment failure inside it, and a failed repair shown in it.
#include "tests/VeltruneSetup/panels/PanelFixtures.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/ConnectionProblemPresenter.h"
#include "VeltruneSetup/panels/VTConnectionProblemCard.h"

#include "hosted/client/HostedError.h"

#include <QTest>
#include <QVBoxLayout>

using namespace veltrune;
using namespace veltrune::test;

// Lets the optional action travel through QTest data columns.
Q_DECLARE_METATYPE(std::optional<veltrune::ConnectionProblem::Action>)

namespace {

// The card between two labels, so that "takes no space" can be measured.
struct Placed {
    // The page holding the card, with a label on each side of it.
    QWidget* page;
    VTConnectionProblemCard* card;
};

// Puts the card at the top of a page with a stretch below, so a hidden card leaves only the
// margins. showsFailure goes to the card and decides whether the card shows an enrollment failure.
Placed placeCard(ScreenHarness& h, bool showsFailure) {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    auto* card = new VTConnectionProblemCard(h.store(), showsFailure);
    layout->addWidget(card);
    layout->addStretch(1);
    h.show(page, QSize(720, 360));
    return {page, card};
}

void enroll(ScreenHarness& h, const QString& connectivity) {
    // The user is set before the status, so the status's owner is already the signed-in user when
    // the status arrives; settling lets the card react.
    h.store().setUser(StoreFixture::defaultUser());
    h.store().setLocal(enrolledStatus(connectivity));
    h.settle();
}

// A failed enrollment's copy, with a title, a detail, a tryAgain fix and a code; the card shows it
// in its failure slot.
ErrorCopy enrollmentFailure() {
    return ErrorCopy{QStringLiteral("Couldn't share this Mac."),
                     QStringLiteral("Check your connection, then try again."), ErrorCopy::Fix::tryAgain,
                     QStringLiteral("machine_credential_conflict"), false};
}

} // namespace

class ConnectionProblemCardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A problem is expected only for an enrolled status whose connectivity is exactly
    // "credential_unavailable" (repair) or "credential_rejected" (share again). The match is
    // case-sensitive and does not trim, and having no status gives no problem.
    void problemForConnectivity_data() {
        QTest::addColumn<bool>("hasLocal");
        QTest::addColumn<QString>("connectivity");
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<std::optional<ConnectionProblem::Action>>("expected");
        using A = ConnectionProblem::Action;
        const std::optional<A> none;
        QTest::addRow("no status yet") << false << QString() << true << none;
        QTest::addRow("unavailable, enrolled")
            << true << QStringLiteral("credential_unavailable") << true << std::optional(A::repair);
        QTest::addRow("rejected, enrolled")
            << true << QStringLiteral("credential_rejected") << true << std::optional(A::shareAgain);
        QTest::addRow("unavailable, not enrolled")
            << true << QStringLiteral("credential_unavailable") << false << none;
        QTest::addRow("rejected, not enrolled")
            << true << QStringLiteral("credential_rejected") << false << none;
        QTest::addRow("other case") << true << QStringLiteral("Credential_Unavailable") << true << none;
        QTest::addRow("surrounding blanks")
            << true << QStringLiteral(" credential_rejected ") << true << none;
        QTest::addRow("connected") << true << QStringLiteral("online") << true << none;
        QTest::addRow("empty") << true << QString() << true << none;
    }
    void problemForConnectivity() {
        QFETCH(bool, hasLocal);
        QFETCH(QString, connectivity);
        QFETCH(bool, enrolled);
        QFETCH(std::optional<ConnectionProblem::Action>, expected);
        const std::optional<LocalAgentStatus> local =
            hasLocal ? std::optional(enrolledStatus(connectivity)) : std::nullopt;
        // Presence is compared first; the action is compared only when both sides have one.
        const std::optional<ConnectionProblem> problem = connectionProblem(local, enrolled);
        QCOMPARE(problem.has_value(), expected.has_value());
        if (problem) {
            QCOMPARE(problem->action, *expected);
        }
    }

    // Checks each problem's fixed copy: its symbol, title or detail, and its button label.
    void theTwoProblemsReadAsWritten() {
        const auto repair = connectionProblem(enrolledStatus(QStringLiteral("credential_unavailable")), true);
        QVERIFY(repair);
        QCOMPARE(repair->symbol, QStringLiteral("wrench.and.screwdriver"));
        QCOMPARE(repair->title, QStringLiteral("This Mac's saved connection needs a one-time repair"));
        QCOMPARE(repair->buttonTitle, QStringLiteral("Repair"));
        const auto again = connectionProblem(enrolledStatus(QStringLiteral("credential_rejected")), true);
        QVERIFY(again);
        QCOMPARE(again->symbol, QStringLiteral("exclamationmark.triangle"));
        QCOMPARE(again->detail,
                 QStringLiteral("Your phone can't use this Mac until you share it again. Your folders "
                                "and settings on this Mac stay as they are."));
        QCOMPARE(again->buttonTitle, QStringLiteral("Share this Mac again"));
    }

    void nothingWrongTakesNoSpace() {
        ScreenHarness h;
        const Placed placed = placeCard(h, true);
        // Before any status arrives, the card is hidden.
        QVERIFY(!isShown(placed.card));
        // Another user's enrollment: the problem text is not ours to mend.
        h.store().setUser(StoreFixture::defaultUser());
        LocalAgentStatus other = enrolledStatus(QStringLiteral("credential_rejected"));
        // The same problem, but under another owner, so the card stays hidden.
        other.ownerId = QStringLiteral("someone-else");
        h.store().setLocal(other);
        h.settle();
        QVERIFY(!isShown(placed.card));
        enroll(h, QStringLiteral("credential_rejected"));
        QVERIFY(isShown(placed.card));
        // Being shown means that the card takes real height, not just that it is visible at zero
        // size.
        QVERIFY(placed.card->height() > 0);
        enroll(h, QStringLiteral("online"));
        // Going online hides the card again.
        QVERIFY(!isShown(placed.card));
    }

    void repairStartsTheRepair() {
        ScreenHarness h;
        // The agent answers reown with an online status, so after the repair there is no problem
        // left to show.
        h.fixture.agent->answer(QStringLiteral("reown"), enrolledStatus(QStringLiteral("online")));
        const Placed placed = placeCard(h, false);
        enroll(h, QStringLiteral("credential_unavailable"));
        QVERIFY(showsText(h.window(), QStringLiteral("This Mac's saved connection needs a one-time repair")));
        QVERIFY(showsText(
            h.window(),
            QStringLiteral(
                "macOS may ask you to allow Veltrune to use its saved item in your Keychain once.")));
        // Only the button for the current problem is shown.
        QVERIFY(!isShown(byObjectName<VTButton>(h.window(), QStringLiteral("shareAgainButton"))));
        click(button(h.window(), QStringLiteral("Repair")));
        h.settle();
        // Repair sends exactly one command, reown.
        QCOMPARE(h.fixture.agent->commands(), QStringList{QStringLiteral("reown")});
        // The repaired status no longer reports the problem: the card goes.
        QVERIFY(!isShown(placed.card));
        // Success is reported with a toast.
        QVERIFY(h.store().toast());
        QCOMPARE(h.store().toast()->text, QStringLiteral("This Mac's connection is repaired."));
    }

    void repairKeepsItsLabelWhileBusy() {
        ScreenHarness h;
        placeCard(h, false);
        enroll(h, QStringLiteral("credential_unavailable"));
        auto* repair = byObjectName<VTButton>(h.window(), QStringLiteral("repairButton"));
        QVERIFY(repair->isEnabled());
        // The repair activity disables the button without a spinner and keeps its label, unlike
        // share again below.
        h.store().setActivities({StoreActivity::repair});
        h.settle();
        QVERIFY(!repair->isEnabled());
        QVERIFY(!repair->isBusy());
        QCOMPARE(repair->title(), QStringLiteral("Repair"));
    }

    void shareAgainShowsProgressWhileThisMacIsConnected() {
        ScreenHarness h;
        placeCard(h, false);
        enroll(h, QStringLiteral("credential_rejected"));
        auto* again = byObjectName<VTButton>(h.window(), QStringLiteral("shareAgainButton"));
        QVERIFY(again->isEnabled());
        QVERIFY(!again->isBusy());
        QVERIFY(!isShown(byObjectName<VTButton>(h.window(), QStringLiteral("repairButton"))));
        // Another screen connecting this Mac holds the same activity.
        h.store().setActivities({StoreActivity::enroll});
        h.settle();
        QVERIFY(!again->isEnabled());
        // Share again shows busy for the enroll activity, whichever screen started it.
        QVERIFY(again->isBusy());
        // Clearing the activities restores both enabled and idle.
        h.store().setActivities({});
        h.settle();
        QVERIFY(again->isEnabled());
        QVERIFY(!again->isBusy());
    }

    void shareAgainStartsTheAction() {
        ScreenHarness h;
        // The store's first step asks the agent for its status; hold it there.
        Latch latch;
        // The agent holds the status command until the latch opens, so enrollment stays Working
        // while the test looks.
        h.fixture.agent->holdUntil(QStringLiteral("status"), latch);
        // The status given once the latch opens still reports the rejected credential.
        h.fixture.agent->defaultStatus = enrolledStatus(QStringLiteral("credential_rejected"));
        placeCard(h, true);
        enroll(h, QStringLiteral("credential_rejected"));
        click(button(h.window(), QStringLiteral("Share this Mac again")));
        h.settle();
        // The click put enrollment into Working, and status was the first command sent.
        QVERIFY(h.store().enrollment().is<EnrollmentState::Working>());
        QCOMPARE(h.fixture.agent->commands().value(0), QStringLiteral("status"));
        QVERIFY(byObjectName<VTButton>(h.window(), QStringLiteral("shareAgainButton"))->isBusy());
        // Opening the latch lets the held command finish before the harness is torn down.
        latch.open();
        h.settle();
    }

    // Rows pair the card's flag with whether there is a problem: the failure shows only when the
    // card is asked to show it and the card itself is shown.
    void enrollmentFailureShowsOnlyWhenAsked_data() {
        QTest::addColumn<bool>("showsFailure");
        QTest::addColumn<QString>("connectivity");
        QTest::addColumn<bool>("cardShown");
        QTest::addColumn<bool>("failureShown");
        QTest::addRow("asked, problem") << true << QStringLiteral("credential_rejected") << true << true;
        QTest::addRow("not asked, problem")
            << false << QStringLiteral("credential_rejected") << true << false;
        QTest::addRow("asked, no problem") << true << QStringLiteral("online") << false << false;
    }
    void enrollmentFailureShowsOnlyWhenAsked() {
        QFETCH(bool, showsFailure);
        QFETCH(QString, connectivity);
        QFETCH(bool, cardShown);
        QFETCH(bool, failureShown);
        ScreenHarness h;
        const Placed placed = placeCard(h, showsFailure);
        // The failure is set before the status, so it is already there when the card appears.
        h.store().setEnrollment(EnrollmentState::failed(enrollmentFailure()));
        enroll(h, connectivity);
        QCOMPARE(isShown(placed.card), cardShown);
        QCOMPARE(showsText(h.window(), QStringLiteral("Couldn't share this Mac.")), failureShown);
        if (failureShown) {
            // The failure offers no fix of its own: the card's button is the fix.
            auto* slot = byObjectName<VTErrorSlot>(h.window(), QStringLiteral("enrollmentFailureSlot"));
            QVERIFY(slot->card());
            QVERIFY(!slot->card()->fixButton());
        }
    }

    void failureGoesWhenTheActionStarts() {
        ScreenHarness h;
        placeCard(h, true);
        h.store().setEnrollment(EnrollmentState::failed(enrollmentFailure()));
        enroll(h, QStringLiteral("credential_rejected"));
        QVERIFY(showsText(h.window(), QStringLiteral("Couldn't share this Mac.")));
        // Moving enrollment to working removes the failure text.
        h.store().setEnrollment(EnrollmentState::working());
        h.settle();
        QVERIFY(!showsText(h.window(), QStringLiteral("Couldn't share this Mac.")));
    }

    // A failed repair is filed under the service area; the wizard shows that area nowhere else.
    void failedRepairShowsInTheCard() {
        ScreenHarness h;
        // Reown fails with an agent error, which the store files under the service area.
        h.fixture.agent->fail(QStringLiteral("reown"),
                              HostedError::agent(QStringLiteral("The keychain item is locked.")));
        placeCard(h, false);
        enroll(h, QStringLiteral("credential_unavailable"));
        click(button(h.window(), QStringLiteral("Repair")));
        h.settle();
        QVERIFY(h.store().error(StoreArea::service));
        const QString title = h.store().error(StoreArea::service)->title;
        // The card shows that error's title.
        QVERIFY(showsText(h.window(), title));
        auto* slot = byObjectName<VTErrorSlot>(h.window(), QStringLiteral("serviceErrorSlot"));
        QVERIFY(slot->card());
        QVERIFY(!slot->card()->fixButton());
        // The next repair clears it as it starts.
        h.fixture.agent->answer(QStringLiteral("reown"),
                                enrolledStatus(QStringLiteral("credential_unavailable")));
        // This reown succeeds but still reports the unavailable credential, so the card stays; the
        // title can only go because starting the repair cleared the error.
        click(button(h.window(), QStringLiteral("Repair")));
        h.settle();
        QVERIFY(!showsText(h.window(), title));
    }

    void serviceErrorWithoutAProblemShowsNothing() {
        ScreenHarness h;
        const Placed placed = placeCard(h, true);
        // A service error while online: with no connection problem the card stays hidden and shows
        // nothing of the error.
        h.store().setErrors(
            {{StoreArea::service, ErrorCopy{QStringLiteral("Couldn't restart the service."), std::nullopt,
                                            ErrorCopy::Fix::tryAgain, std::nullopt, false}}});
        enroll(h, QStringLiteral("online"));
        QVERIFY(!isShown(placed.card));
    }

    void snapshots() {
        ScreenHarness h;
        placeCard(h, true);
        enroll(h, QStringLiteral("credential_unavailable"));
        h.snapshot(QStringLiteral("panels-connection-repair"));
        // A failure followed by a rejected credential gives the share-again state with the failure
        // shown.
        h.store().setEnrollment(EnrollmentState::failed(enrollmentFailure()));
        enroll(h, QStringLiteral("credential_rejected"));
        h.snapshot(QStringLiteral("panels-connection-share-again-failed"));
        h.store().setEnrollment(EnrollmentState::working());
        h.store().setActivities({StoreActivity::enroll});
        h.settle();
        // The busy picture: a working enrollment plus the enroll activity, saved as two files,
        // light and dark.
        QCOMPARE(h.snapshot(QStringLiteral("panels-connection-share-again-busy")).size(), 2);
    }
};

QTEST_MAIN(ConnectionProblemCardTest)
#include "tst_ConnectionProblemCard.moc"
