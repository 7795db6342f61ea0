// The welcome step: its texts, the reachability card and its refresh, and the two ways on.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/WelcomePresenter.h"
#include "VeltruneSetup/wizard/WelcomeStep.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// The body the fake transport returns for the health request. After this reply the store must
// report online.
const QByteArray healthyAnswer =
    "{\"ok\":true,\"service\":\"veltrune-hosted\",\"emailDeliveryConfigured\":true}";

// Finds the welcome step's error slot. The slot exists in every connection state, and only whether
// it is shown changes.
VTErrorSlot* errorSlot(QWidget* root) {
    return byObjectName<VTErrorSlot>(root, QStringLiteral("errorSlot"));
}

} // namespace

class WelcomeStepTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ConnectionState travels through the table as an int and is cast back in the test. unknown
    // and online have empty copy, meaning no error card. offline and unreachable each expect their
    // own title and body.
    void connectionErrorTable_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("body");
        QTest::addRow("unknown") << int(ConnectionState::unknown) << QString() << QString();
        QTest::addRow("online") << int(ConnectionState::online) << QString() << QString();
        QTest::addRow("offline") << int(ConnectionState::offline) << QStringLiteral("You're offline.")
                                 << QStringLiteral("Connect this Mac to the internet, then try again.");
        QTest::addRow("unreachable") << int(ConnectionState::unreachable)
                                     << QStringLiteral("Can't reach Veltrune.")
                                     << QStringLiteral("Check this Mac's connection, then try again.");
    }
    void connectionErrorTable() {
        QFETCH(int, state);
        const auto connection = ConnectionState(state);
        QFETCH(QString, title);
        QFETCH(QString, body);
        const std::optional<ErrorCopy> copy = welcomeConnectionError(connection);
        // An empty title in the row means welcomeConnectionError must return no copy at all.
        QCOMPARE(copy.has_value(), !title.isEmpty());

        ScreenHarness h;
        h.store().setConnection(connection);
        h.show(new WelcomeStep(h.store()));
        VTErrorSlot* slot = errorSlot(h.window());
        QVERIFY(slot);
        QCOMPARE(isShown(slot), !title.isEmpty());
        // With no error, the footnote text must still be on screen, and the remaining copy checks
        // are skipped.
        if (title.isEmpty()) {
            // The footnote follows the feature list directly.
            QVERIFY(showsText(h.window(), QStringLiteral("Works with Claude Code, Codex, Cursor and more.")));
            return;
        }
        QCOMPARE(copy->title, title);
        QCOMPARE(copy->body.value_or(QString()), body);
        // Both error states offer "Try again" and carry no error code.
        QCOMPARE(copy->fix, ErrorCopy::Fix::tryAgain);
        QVERIFY(!copy->code);
        QVERIFY(showsText(h.window(), title));
        QVERIFY(showsText(h.window(), body));
        QVERIFY(slot->card()->fixButton());
        QCOMPARE(slot->card()->fixButton()->text(), QStringLiteral("Try again"));
    }

    // Starting offline, the card's "Try again" must send a request whose first new path is
    // "/health". The healthy reply sets the connection online, which hides the error slot.
    void fixRefreshesAndTheCardGoes() {
        ScreenHarness h;
        h.store().setConnection(ConnectionState::offline);
        h.show(new WelcomeStep(h.store()));
        h.fixture.transport().reply(200, healthyAnswer);
        // Counts the requests already made, so the check can index the first one the click adds.
        const std::size_t before = h.fixture.transport().requests().size();
        click(errorSlot(h.window())->card()->fixButton());
        h.settle();
        QVERIFY(h.fixture.transport().requests().size() > before);
        QCOMPARE(h.fixture.transport().requests()[before].url.path(), QStringLiteral("/health"));
        QCOMPARE(h.store().connection(), ConnectionState::online);
        QVERIFY(!isShown(errorSlot(h.window())));
    }

    // The row with an empty how presses Return instead of clicking. It expects create mode, the
    // same as "Get started".
    void buttonsOpenTheAccountStep_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<AccountMode>("mode");
        QTest::addRow("Get started") << QStringLiteral("Get started") << AccountMode::create;
        QTest::addRow("I already have an account")
            << QStringLiteral("I already have an account") << AccountMode::signIn;
        QTest::addRow("Return") << QString() << AccountMode::create;
    }
    void buttonsOpenTheAccountStep() {
        QFETCH(QString, how);
        QFETCH(AccountMode, mode);
        ScreenHarness h;
        // The store starts in the opposite mode, so the accountMode check proves the action set
        // the mode rather than leaving it as it was.
        h.store().setAccountMode(mode == AccountMode::create ? AccountMode::signIn : AccountMode::create);
        // Neither way on is held back by the connection.
        h.store().setConnection(ConnectionState::unreachable);
        h.show(new WelcomeStep(h.store()));
        if (how.isEmpty()) {
            // Return works as the default action only in the active window, so the window is
            // activated and awaited first.
            h.window()->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(h.window()));
            pressKey(h.window(), Qt::Key_Return);
        } else {
            click(button(h.window(), how));
        }
        h.settle();
        QCOMPARE(h.store().step(), SetupStep::account);
        QCOMPARE(h.store().accountMode(), mode);
        // Each way on must land on the account form stage and add welcome to the completed steps.
        QVERIFY(h.store().accountStage().is<AccountStage::Form>());
        QVERIFY(h.store().completed().contains(SetupStep::welcome));
    }

    void textsAndFeatureRows() {
        ScreenHarness h;
        h.show(new WelcomeStep(h.store()));
        QVERIFY(showsText(h.window(), QStringLiteral("Run your coding agents from anywhere.")));
        QVERIFY(showsText(
            h.window(),
            QStringLiteral("Veltrune keeps working on this Mac while you're away and lets you steer it "
                           "from your phone.")));
        // Each feature row is one element: its title, then its description.
        QVERIFY(byAccessibleName(h.window(),
                                 QStringLiteral("Decide from anywhere, When an agent asks a question or a "
                                                "command waits for your OK, it shows up on your phone.")));
        // Checks the presenter's feature list directly: the symbol at index 0 and the title at
        // index 2.
        QCOMPARE(welcomeFeatures()[0].symbol, QStringLiteral("bubble.left.and.bubble.right"));
        QCOMPARE(welcomeFeatures()[2].title, QStringLiteral("Only connects out"));
        QVERIFY(!byObjectName<QWidget>(h.window(), QStringLiteral("backButton")));
    }

    // Takes one picture with the store's starting connection, then one offline, where the error
    // card is shown.
    void snapshots() {
        ScreenHarness h;
        h.show(new WelcomeStep(h.store()), QSize(744, 720));
        h.snapshot(QStringLiteral("wizard-welcome"));
        h.store().setConnection(ConnectionState::offline);
        h.settle();
        h.snapshot(QStringLiteral("wizard-welcome-offline"));
    }
};

QTEST_MAIN(WelcomeStepTest)
#include "tst_WelcomeStep.moc"
