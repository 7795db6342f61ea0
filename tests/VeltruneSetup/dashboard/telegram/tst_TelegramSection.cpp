// The Telegram section over a scripted pass-through, the store's controllable sleep and the
// components' manual clock; one test over real HTTP through the store's own pass-through.
#include "VeltruneSetup/components/VTCountdown.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTQRCode.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/dashboard/TelegramSection.h"
#include "tests/VeltruneSetup/dashboard/telegram/ScriptedPassThrough.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/screens/ScreenHarness.h"

#include <QRegularExpression>
#include <QApplication>
#include <QPointer>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Answers of the service (escaped: the links hold a double slash).
const QByteArray notLinked = "{\"configured\":true,\"botUsername\":\"veltrune_bot\",\"connection\":null}";
// With configured false and no connection, the section shows Telegram as not offered.
const QByteArray unavailable = "{\"configured\":false}";
// A linked account with a full identity. The connected row builds its account line from the name
// and the username.
const QByteArray linked =
    "{\"configured\":true,\"botUsername\":\"veltrune_bot\",\"connection\":{\"id\":\"c1\","
    "\"connectedAt\":\"2025-02-01T09:00:00Z\",\"identity\":{\"id\":\"88112233\",\"name\":\"Ada Byron\","
    "\"username\":\"ada_b\"}}}";

// Splices botField in just before connection, so a non-empty field must end with a comma. An empty
// string leaves out the botUsername key entirely, and configured is false in every case.
QByteArray linkedWithBot(const QString& botField) {
    return "{\"configured\":false," + botField.toUtf8() +
           "\"connection\":{\"id\":\"c1\",\"connectedAt\":\"x\",\"identity\":{\"id\":\"1\",\"name\":\"Ada "
           "Byron\"}}}";
}

// extra is pasted in raw before the closing brace, so it must start with a comma. The default
// expiry is ten minutes after the 05:06:07 reference time, which the countdown shows as "Expires
// in 10 min".
QByteArray pairing(const QString& id, const QString& state, const QString& extra = QString(),
                   const QString& expiresAt = QStringLiteral("2025-03-04T05:16:07Z")) {
    return QStringLiteral(
               "{\"id\":\"%1\",\"state\":\"%2\",\"expiresAt\":\"%3\",\"verification\":\"481 302\"%4}")
        .arg(id, state, expiresAt, extra)
        .toUtf8();
}

// An https link on t.me with the bot name in its path. This is the form the pending step shows as
// a QR code and offers to open and copy.
const QString validUrl = QStringLiteral(",\"url\":\"https://t.me/veltrune_bot?start=p_1\"");
// Identity fields that turn a claimed pairing into the approval step.
const QString identity =
    QStringLiteral(",\"identity\":{\"id\":\"88112233\",\"name\":\"Ada Byron\",\"username\":\"ada_b\"}");

// Accepts only lowercase hex in 8-4-4-4-12 groups, anchored at both ends. An absent key fails, so
// requests that send no key are checked against nullopt instead.
bool isFreshKey(const std::optional<QString>& key) {
    static const QRegularExpression form(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    return key && form.match(*key).hasMatch();
}

// A section on screen over the scripted pass-through, signed in unless told.
struct Fixture {
    // Signing in comes before the section is built, so its first load already sees a user. With
    // signedIn false, the section starts signed out.
    explicit Fixture(bool signedIn = true) {
        if (signedIn) {
            h.fixture.signIn();
        }
        // The section gets the scripted function and t.me as its Telegram host. Every request it
        // makes then waits in calls until the test answers it.
        section = new TelegramSection(h.store(), calls.function(), QStringLiteral("t.me"));
        h.show(section, QSize(760, 440));
    }

    QWidget* window() const { return h.window(); }
    // Answers the oldest waiting call, then lets everything run.
    void answer(ScriptedPassThrough::Outcome outcome) {
        // A failed QVERIFY returns from this helper only, not from the test. The test goes on, and
        // its later checks report the fallout.
        QVERIFY(calls.answer(std::move(outcome)));
        // Settled after the answer, so the checks that follow see the section after it has acted
        // on that answer.
        h.settle();
    }
    // Ends the poll's pause: the next pass begins.
    void nextPass() {
        // Checked here so a test that expects the poll to be pausing fails at this point when no
        // pause is waiting.
        QVERIFY(h.fixture.sleep.complete());
        h.settle();
    }
    bool shows(const QString& text) const { return showsText(window(), text); }
    QAbstractButton* shownButton(const QString& title) const {
        // A button that exists but is hidden counts as absent, so checks for "not shown" hold even
        // for controls kept on a hidden page.
        QAbstractButton* found = button(window(), title);
        return found && isShown(found) ? found : nullptr;
    }
    template <typename T> T* shownWidget(const QString& name) const {
        T* found = byObjectName<T>(window(), name);
        return found && isShown(found) ? found : nullptr;
    }
    // Reaches a pending pairing "p1" (with a valid link unless told) from a loaded state.
    void reachPending(const QString& extra = validUrl) {
        // After this, call 0 is the first load and call 1 is the create. Tests that read call(1)
        // as the create rely on this order.
        answer(notLinked);
        click(shownButton(QStringLiteral("Connect Telegram")));
        h.settle();
        // The create is the only waiting call at this point, so answering the oldest call lands on
        // it.
        answer(pairing(QStringLiteral("p1"), QStringLiteral("pending"), extra));
    }

    // h is declared first, so it is built before calls and the section pointer and torn down after
    // them.
    ScreenHarness h;
    ScriptedPassThrough calls;
    TelegramSection* section = nullptr;
};

} // namespace

// Each test builds its own Fixture, so call indices start at the section's first load and no sleep
// or call carries over between tests.
class TelegramSectionTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checksUntilTheFirstAnswer() {
        Fixture f;
        // The section loads once on its own as soon as it is built. That load is a GET of the link
        // state with no key.
        QCOMPARE(f.calls.count(), std::size_t(1));
        QCOMPARE(f.calls.call(0).method, QStringLiteral("GET"));
        QCOMPARE(f.calls.call(0).path, QStringLiteral("/v1/account/telegram"));
        QCOMPARE(f.calls.call(0).key, std::nullopt);
        QVERIFY(f.shows(QStringLiteral("Veltrune in Telegram")));
        QVERIFY(f.shows(QStringLiteral("Your computers, providers and chats, one conversation away.")));
        QVERIFY(f.shows(QStringLiteral("Checking Telegram…")));
        f.h.snapshot(QStringLiteral("telegram-checking"));

        f.answer(notLinked);
        QVERIFY(!f.shows(QStringLiteral("Checking Telegram…")));
        QVERIFY(f.shows(
            QStringLiteral("Connect your Telegram account, then approve it here. What you send the bot "
                           "passes through Telegram.")));
        QVERIFY(f.shownButton(QStringLiteral("Connect Telegram")));
        QVERIFY(!f.shownWidget<VTStatusPill>(QStringLiteral("telegramConnectedPill")));
        f.h.snapshot(QStringLiteral("telegram-not-connected"));
        // No pairing: the next pass comes after 30 seconds and makes one call.
        QCOMPARE(f.h.fixture.sleep.requested().back(), 30.0);
        f.nextPass();
        // With no pairing to follow, the second pass makes exactly one call, for the link state.
        QCOMPARE(f.calls.count(), std::size_t(2));
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram"));
    }

    void aFirstFailureLeavesTheErrorCardAlone() {
        Fixture f;
        // The first load fails, so there is no earlier state to keep, and the error card stands in
        // place of the connect row.
        f.answer(HostedError::offline());
        QVERIFY(!f.shows(QStringLiteral("Checking Telegram…")));
        QVERIFY(f.shows(QStringLiteral("You're offline.")));
        QVERIFY(!f.shownButton(QStringLiteral("Connect Telegram")));
        f.h.snapshot(QStringLiteral("telegram-error"));
        // The card's fix reloads as a user action; a success clears the card.
        click(f.shownButton(QStringLiteral("Try again")));
        f.h.settle();
        // The retry is in flight. The old failure is cleared when the retry starts, not when it
        // succeeds.
        QVERIFY(f.section->busy());
        QVERIFY(!f.section->failure());
        f.answer(notLinked);
        QVERIFY(!f.section->busy());
        QVERIFY(f.shownButton(QStringLiteral("Connect Telegram")));
        QVERIFY(!f.shows(QStringLiteral("You're offline.")));
    }

    void anUndecodableAnswerShowsTheInvalidResponseCopy() {
        Fixture f;
        // This is valid JSON without a configured field. Decoding fails, and the failure is the
        // invalid-response copy worded for this Mac.
        f.answer(QByteArray("{\"connection\":null}"));
        QCOMPARE(f.section->failure(),
                 std::optional(HostedError::invalidResponse().copy(QStringLiteral("this Mac"))));
        QVERIFY(f.shownWidget<VTInlineError>(QStringLiteral("telegramInlineError")));
    }

    void notOffered() {
        Fixture f;
        f.answer(unavailable);
        QVERIFY(f.shows(QStringLiteral("Telegram isn't available on Veltrune right now.")));
        QVERIFY(!f.shownButton(QStringLiteral("Connect Telegram")));
        f.h.snapshot(QStringLiteral("telegram-unavailable"));
    }

    void connected() {
        Fixture f;
        f.answer(linked);
        QVERIFY(f.shownWidget<VTStatusPill>(QStringLiteral("telegramConnectedPill")));
        QVERIFY(
            f.shows(QStringLiteral("Can reach your computers and chats, send prompts and answer requests.")));
        QVERIFY(byAccessibleName(f.window(), QStringLiteral("Ada Byron \u00b7 @ada_b")));
        QVERIFY(f.shownButton(QStringLiteral("Disconnect…")));
        f.h.snapshot(QStringLiteral("telegram-connected"));
        click(f.shownButton(QStringLiteral("Open Telegram")));
        // The link is built from https, the host given to the section and the bot name alone, with
        // no path after it.
        QCOMPARE(f.h.fixture.opener.opened(), std::vector{QUrl(QStringLiteral("https://t.me/veltrune_bot"))});
    }

    // The bot's link is made only from a bot name; anything else offers no button.
    void connectedBotLink_data() {
        QTest::addColumn<QString>("botField");
        QTest::addColumn<bool>("opens");
        // The field is spliced in before connection. Only the first row gives a name the section
        // accepts.
        QTest::addRow("a bot name") << QStringLiteral("\"botUsername\":\"veltrune_bot\",") << true;
        QTest::addRow("no bot name") << QString() << false;
        QTest::addRow("null") << QStringLiteral("\"botUsername\":null,") << false;
        // These formed a link on another host or path before.
        QTest::addRow("another host") << QStringLiteral("\"botUsername\":\"@evil.example/x\",") << false;
        // A slash, dot-dot segments, a query and a three-letter name each mean no button. Only a
        // plain name like veltrune_bot gets one.
        QTest::addRow("a path") << QStringLiteral("\"botUsername\":\"veltrune_bot/../../x\",") << false;
        QTest::addRow("a query") << QStringLiteral("\"botUsername\":\"veltrune_bot?x=1\",") << false;
        QTest::addRow("too short") << QStringLiteral("\"botUsername\":\"bot\",") << false;
    }
    void connectedBotLink() {
        QFETCH(QString, botField);
        QFETCH(bool, opens);
        Fixture f;
        f.answer(linkedWithBot(botField));
        // Linked while not offered: still the connected row, the account line without " · @".
        QVERIFY(f.shownButton(QStringLiteral("Disconnect…")));
        QVERIFY(byAccessibleName(f.window(), QStringLiteral("Ada Byron")));
        QCOMPARE(f.shownButton(QStringLiteral("Open Telegram")) != nullptr, opens);
    }

    void connectCreatesAPendingLink() {
        Fixture f;
        f.reachPending();
        // call(1) is the create, because call 0 was the first load.
        const auto& create = f.calls.call(1);
        QCOMPARE(create.method, QStringLiteral("POST"));
        QCOMPARE(create.path, QStringLiteral("/v1/account/telegram/pairings"));
        // The create sends a key of UUID form. The overRealHTTP test shows that key going out as
        // the Idempotency-Key header.
        QVERIFY(isFreshKey(create.key));
        QVERIFY(f.shows(QStringLiteral("1. Open the bot and press Start")));
        QVERIFY(f.shows(QStringLiteral(
            "Scan with your phone, or open Telegram on this Mac. You'll approve it here next.")));
        auto* code = f.shownWidget<VTQRCode>(QStringLiteral("telegramQRCode"));
        QVERIFY(code);
        QCOMPARE(code->text(), QStringLiteral("https://t.me/veltrune_bot?start=p_1"));
        // The QR code is drawn 132 points wide.
        QCOMPARE(code->codeSize(), 132.0);
        QVERIFY(f.shownButton(QStringLiteral("Copy link")));
        QVERIFY(f.shownButton(QStringLiteral("Cancel")));
        auto* countdown = f.shownWidget<VTCountdown>(QStringLiteral("expiryCountdown"));
        QVERIFY(countdown);
        // The countdown reads the UI scheduler's clock, which starts at the reference time, so the
        // default expiry ten minutes later reads "10 min".
        QCOMPARE(countdown->visibleText(f.h.ui().scheduler().now()), QStringLiteral("Expires in 10 min"));
        f.h.snapshot(QStringLiteral("telegram-pending"));

        click(f.shownButton(QStringLiteral("Open Telegram")));
        QCOMPARE(f.h.fixture.opener.opened(),
                 std::vector{QUrl(QStringLiteral("https://t.me/veltrune_bot?start=p_1"))});
        click(f.shownButton(QStringLiteral("Copy link")));
        QCOMPARE(f.h.ui().clipboard().text(), QStringLiteral("https://t.me/veltrune_bot?start=p_1"));

        // With a pairing shown the poll comes every 2 seconds: link state, then the pairing.
        QCOMPARE(f.h.fixture.sleep.requested().back(), 2.0);
        f.nextPass();
        // A pass starts with the link state. It asks for the pairing only after that answers not
        // linked.
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram"));
        f.answer(notLinked);
        QCOMPARE(f.calls.last().method, QStringLiteral("GET"));
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram/pairings/p1"));
        // The pairing GET uses the id from the create's answer and sends no key.
        QCOMPARE(f.calls.last().key, std::nullopt);
    }

    // "Connect Telegram" from the keyboard: the steps replace the button, and the focus goes to
    // their first control ("Open Telegram"), never staying on the button gone or passing on; the
    // step is announced.
    void connectLeadsToTheSteps() {
        Fixture f;
        // Focus changes and key events only reach widgets in an active window, so the test waits
        // until the window is active.
        f.h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.h.window()));
        f.answer(notLinked);
        QAbstractButton* connect = f.shownButton(QStringLiteral("Connect Telegram"));
        QVERIFY(connect);
        connect->setFocus(Qt::TabFocusReason);
        // A QPointer turns null when its widget is deleted. A Connect button that is removed after
        // taking focus therefore passes the loop below, and any other live widget fails it.
        QList<QPointer<QWidget>> trail;
        const auto watch = QObject::connect(qApp, &QApplication::focusChanged, [&trail](QWidget*, QWidget* now) {
            if (now) trail << now;
        });
        // Cleared first, so the last announcement checked below can only come from this step.
        f.h.ui().announcements().clear();
        QTest::keyClick(connect, Qt::Key_Space);
        f.h.settle();
        f.answer(pairing(QStringLiteral("p1"), QStringLiteral("pending"), validUrl));
        // Disconnected before the checks, so only focus moves made by the section are in the
        // trail.
        QObject::disconnect(watch);
        QAbstractButton* open = f.shownButton(QStringLiteral("Open Telegram"));
        QVERIFY(open);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(open));
        for (const auto& w : trail) {
            QVERIFY(!w || w == open);
        }
        QVERIFY(!f.h.ui().announcements().isEmpty());
        QCOMPARE(f.h.ui().announcements().last().text, QStringLiteral("1. Open the bot and press Start"));
    }

    // Without a usable address: no QR code, no "Open Telegram", no "Copy link"; the rest stays.
    void pendingWithoutAUsableLink_data() {
        QTest::addColumn<QString>("extra");
        // The url is absent, unparseable, or not an https link on t.me without user info. The
        // section treats all of these the same way.
        QTest::addRow("no url") << QString();
        QTest::addRow("not a URL") << QStringLiteral(",\"url\":\"not a link\"");
        // These were shown, opened and copied before.
        QTest::addRow("another host") << QStringLiteral(",\"url\":\"https://evil.example/veltrune_bot\"");
        QTest::addRow("http") << QStringLiteral(",\"url\":\"http://t.me/veltrune_bot\"");
        QTest::addRow("user info") << QStringLiteral(",\"url\":\"https://t.me@evil.example/veltrune_bot\"");
        QTest::addRow("another scheme") << QStringLiteral(",\"url\":\"tg://resolve?domain=veltrune_bot\"");
    }
    void pendingWithoutAUsableLink() {
        QFETCH(QString, extra);
        Fixture f;
        f.reachPending(extra);
        QVERIFY(!f.shownWidget<VTQRCode>(QStringLiteral("telegramQRCode")));
        QVERIFY(!f.shownButton(QStringLiteral("Open Telegram")));
        QVERIFY(!f.shownButton(QStringLiteral("Copy link")));
        QVERIFY(f.shows(QStringLiteral("1. Open the bot and press Start")));
        QVERIFY(f.shownButton(QStringLiteral("Cancel")));
        QVERIFY(f.shownWidget<VTCountdown>(QStringLiteral("expiryCountdown")));
    }

    void anExpiryThatDoesNotParseShowsNoCountdown() {
        Fixture f;
        f.answer(notLinked);
        click(f.shownButton(QStringLiteral("Connect Telegram")));
        f.h.settle();
        // An expiresAt of "soon" does not parse as a time. The pending step still shows, just
        // without its countdown.
        f.answer(pairing(QStringLiteral("p1"), QStringLiteral("pending"), validUrl, QStringLiteral("soon")));
        QVERIFY(f.shows(QStringLiteral("1. Open the bot and press Start")));
        QVERIFY(!f.shownWidget<VTCountdown>(QStringLiteral("expiryCountdown")));
    }

    // What a poll finds, and what the section shows for it.
    void pollFindsTheLinkMove_data() {
        QTest::addColumn<QByteArray>("found");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("snapshot");
        // The states a poll can report for p1: claimed without an identity waits, claimed with one
        // asks for approval, expired offers a new link, and a state the section does not name
        // reads as cancelled.
        QTest::addRow("claimed, no account yet")
            << pairing(QStringLiteral("p1"), QStringLiteral("claimed"))
            << QStringLiteral("Waiting for Telegram…") << QStringLiteral("telegram-waiting");
        QTest::addRow("claimed by an account")
            << pairing(QStringLiteral("p1"), QStringLiteral("claimed"), identity)
            << QStringLiteral("2. Is this your Telegram account?") << QStringLiteral("telegram-approval");
        QTest::addRow("expired") << pairing(QStringLiteral("p1"), QStringLiteral("expired"))
                                 << QStringLiteral("This link expired.")
                                 << QStringLiteral("telegram-expired");
        QTest::addRow("another state")
            << pairing(QStringLiteral("p1"), QStringLiteral("rejected"))
            << QStringLiteral("Connection cancelled.") << QStringLiteral("telegram-cancelled");
    }
    void pollFindsTheLinkMove() {
        QFETCH(QByteArray, found);
        QFETCH(QString, shown);
        QFETCH(QString, snapshot);
        Fixture f;
        f.reachPending();
        // The pass answers the link state with not linked, then answers the pairing GET with the
        // state under test.
        f.nextPass();
        f.answer(notLinked);
        f.answer(found);
        QVERIFY(f.shows(shown));
        QVERIFY(!f.shows(QStringLiteral("1. Open the bot and press Start")));
        f.h.snapshot(snapshot);
        // Never cleared for expiring: the poll goes on every 2 seconds.
        QCOMPARE(f.h.fixture.sleep.requested().back(), 2.0);
    }

    void theApprovalStack() {
        Fixture f;
        f.reachPending();
        f.nextPass();
        f.answer(notLinked);
        f.answer(pairing(QStringLiteral("p1"), QStringLiteral("claimed"), identity));
        // The account line joins the name and the @username with a middle dot, and is found by its
        // accessible name.
        QVERIFY(byAccessibleName(f.window(), QStringLiteral("Ada Byron \u00b7 @ada_b")));
        QVERIFY(f.shows(QStringLiteral("Telegram ID: 88112233")));
        QVERIFY(f.shows(QStringLiteral("481 302")));
        QVERIFY(f.shows(QStringLiteral("Must match the code in Telegram")));
        QVERIFY(f.shows(
            QStringLiteral("Approving lets this Telegram account reach your computers and chats, send "
                           "prompts and answer requests.")));
        QVERIFY(f.shownButton(QStringLiteral("This isn't me")));

        click(f.shownButton(QStringLiteral("Approve connection")));
        f.h.settle();
        QCOMPARE(f.calls.last().method, QStringLiteral("POST"));
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram/pairings/p1/approve"));
        QVERIFY(isFreshKey(f.calls.last().key));
        // The approve answer is empty, and the section then reloads the link state.
        f.answer(QByteArray());
        // Cleared before the refresh that follows.
        QVERIFY(!f.section->pairing());
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram"));
        f.answer(linked);
        QVERIFY(f.shownButton(QStringLiteral("Disconnect…")));
        QVERIFY(!f.section->busy());
    }

    // "Cancel" and "This isn't me" reject; "Create a new link" creates another.
    void rejecting_data() {
        QTest::addColumn<QByteArray>("shown");
        QTest::addColumn<QString>("control");
        // An empty first column means the rejection starts from the pending step. Otherwise, one
        // pass first moves the section to approval.
        QTest::addRow("cancel a pending link") << QByteArray() << QStringLiteral("Cancel");
        QTest::addRow("this isn't me") << pairing(QStringLiteral("p1"), QStringLiteral("claimed"), identity)
                                       << QStringLiteral("This isn't me");
    }
    void rejecting() {
        QFETCH(QByteArray, shown);
        QFETCH(QString, control);
        Fixture f;
        f.reachPending();
        if (!shown.isEmpty()) {
            f.nextPass();
            f.answer(notLinked);
            f.answer(shown);
        }
        // Exactly one call follows the click, and that call is the reject.
        const auto before = f.calls.count();
        click(f.shownButton(control));
        f.h.settle();
        QCOMPARE(f.calls.count(), before + 1);
        QCOMPARE(f.calls.last().method, QStringLiteral("POST"));
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram/pairings/p1/reject"));
        QVERIFY(isFreshKey(f.calls.last().key));
        // First the empty reject answer, then the reload, which finds the account not linked.
        f.answer(QByteArray());
        f.answer(notLinked);
        QVERIFY(!f.section->pairing());
        QVERIFY(f.shownButton(QStringLiteral("Connect Telegram")));
    }

    void createANewLink() {
        Fixture f;
        f.reachPending();
        f.nextPass();
        f.answer(notLinked);
        f.answer(pairing(QStringLiteral("p1"), QStringLiteral("expired")));
        click(f.shownButton(QStringLiteral("Create a new link")));
        f.h.settle();
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram/pairings"));
        // The first create's key. The second create must carry a different one.
        const auto firstKey = f.calls.call(1).key;
        QVERIFY(isFreshKey(f.calls.last().key) && f.calls.last().key != firstKey);
        f.answer(pairing(QStringLiteral("p2"), QStringLiteral("pending"), validUrl));
        // The section now holds the new pairing's id.
        QCOMPARE(f.section->pairing()->id, QStringLiteral("p2"));
        QVERIFY(f.shows(QStringLiteral("1. Open the bot and press Start")));
        // The new key's poll asks for the new pairing.
        f.nextPass();
        f.answer(notLinked);
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram/pairings/p2"));
    }

    void aRefreshThatFindsTheAccountLinkedClearsThePairing() {
        Fixture f;
        f.reachPending();
        f.nextPass();
        const auto before = f.calls.count();
        // This pass's link-state call finds the account linked. That drops the pairing, and no
        // pairing GET is made.
        f.answer(linked);
        QVERIFY(!f.section->pairing());
        QVERIFY(f.shownButton(QStringLiteral("Disconnect…")));
        // The pairing is not asked for; the poll, keyed anew, starts over with the link state.
        QCOMPARE(f.calls.count(), before + 1);
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram"));
        f.answer(linked);
        // With no pairing, the pause goes back to 30 seconds.
        QCOMPARE(f.h.fixture.sleep.requested().back(), 30.0);
    }

    void disconnect() {
        Fixture f;
        f.answer(linked);
        click(f.shownButton(QStringLiteral("Disconnect…")));
        f.h.settle();
        // This stays true while the alert waits for a choice.
        QVERIFY(f.section->confirmsDisconnect());
        const Alert alert = f.h.alerts().last();
        QCOMPARE(alert.message, QStringLiteral("Disconnect Telegram?"));
        QCOMPARE(alert.informativeText,
                 QStringLiteral("It stops being able to reach your computers and chats. "
                                "Messages already in Telegram stay there."));
        QCOMPARE(alert.buttons,
                 (QList<AlertButton>{{QStringLiteral("Cancel"), AlertButton::Role::cancel},
                                     {QStringLiteral("Disconnect"), AlertButton::Role::destructive}}));
        // Cancel sends nothing.
        QVERIFY(f.h.alerts().choose(QStringLiteral("Cancel")));
        f.h.settle();
        QVERIFY(!f.section->confirmsDisconnect());
        // Still only the first load, because Cancel sent no request.
        QCOMPARE(f.calls.count(), std::size_t(1));

        click(f.shownButton(QStringLiteral("Disconnect…")));
        f.h.settle();
        QVERIFY(f.h.alerts().choose(QStringLiteral("Disconnect")));
        f.h.settle();
        QCOMPARE(f.calls.last().method, QStringLiteral("DELETE"));
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram"));
        // The DELETE carries a fresh key.
        QVERIFY(isFreshKey(f.calls.last().key));
        // The DELETE's answer, then the reload, which finds no link.
        f.answer(QByteArray("ignored"));
        f.answer(notLinked);
        QVERIFY(f.shownButton(QStringLiteral("Connect Telegram")));
    }

    void whileAnActionRuns() {
        Fixture f;
        f.answer(notLinked);
        // Two presses before the first action starts: one request.
        QAbstractButton* connect = f.shownButton(QStringLiteral("Connect Telegram"));
        // clicked is emitted twice directly, with no event processing in between, so the second
        // press comes while the first action is still starting.
        Q_EMIT connect->clicked();
        Q_EMIT connect->clicked();
        f.h.settle();
        // Call 0 is the load and call 1 is the only create.
        QCOMPARE(f.calls.count(), std::size_t(2));
        QVERIFY(f.section->busy());
        QVERIFY(f.shownWidget<VTSpinner>(QStringLiteral("telegramBusySpinner")));
        QVERIFY(!connect->isEnabled());
        f.h.snapshot(QStringLiteral("telegram-busy"));
        // A poll pass only sleeps.
        f.nextPass();
        QCOMPARE(f.calls.count(), std::size_t(2));
        // The pass sees an action in progress, sends nothing, and goes straight back to sleep.
        QCOMPARE(f.h.fixture.sleep.waiting(), std::size_t(1));
        f.answer(pairing(QStringLiteral("p1"), QStringLiteral("pending"), validUrl));
        QVERIFY(!f.section->busy());
        QVERIFY(!f.shownWidget<VTSpinner>(QStringLiteral("telegramBusySpinner")));
    }

    void aFailedActionShowsItsError_data() {
        // A cancelled action is not a failure to show. Being offline and a 409 problem both are.
        QTest::addColumn<HostedError>("error");
        QTest::addColumn<bool>("shown");
        QTest::addRow("offline") << HostedError::offline() << true;
        QTest::addRow("a problem") << HostedError::problem(HostedProblem::withCode(409, QStringLiteral("x")))
                                   << true;
        QTest::addRow("cancelled") << HostedError::cancelled() << false;
    }
    void aFailedActionShowsItsError() {
        QFETCH(HostedError, error);
        QFETCH(bool, shown);
        Fixture f;
        f.answer(notLinked);
        click(f.shownButton(QStringLiteral("Connect Telegram")));
        f.h.settle();
        f.answer(error);
        // Busy ends on any outcome, including the cancelled one.
        QVERIFY(!f.section->busy());
        QCOMPARE(f.section->failure().has_value(), shown);
        QCOMPARE(f.shownWidget<VTInlineError>(QStringLiteral("telegramInlineError")) != nullptr, shown);
        // The not-connected row stays.
        QVERIFY(f.shownButton(QStringLiteral("Connect Telegram")));
    }

    // With a link state loaded and no pairing, a failed poll keeps the last state quietly; with
    // a pairing shown it shows the error until a poll succeeds.
    void pollFailures() {
        Fixture f;
        f.answer(linked);
        f.nextPass();
        // The link state stays loaded, and the row keeps its Disconnect button.
        f.answer(HostedError::unreachable());
        QVERIFY(!f.section->failure());
        QVERIFY(f.shownButton(QStringLiteral("Disconnect…")));

        // A second fixture with its own section, so the pending case starts fresh.
        Fixture g;
        g.reachPending();
        g.nextPass();
        g.answer(HostedError::unreachable());
        // The error shows alongside the pending steps rather than replacing them.
        QVERIFY(g.shows(QStringLiteral("Can't reach Veltrune.")));
        QVERIFY(g.shows(QStringLiteral("1. Open the bot and press Start")));
        g.nextPass();
        g.answer(notLinked);
        g.answer(pairing(QStringLiteral("p1"), QStringLiteral("pending"), validUrl));
        // A successful pass, link state then pairing, clears the error.
        QVERIFY(!g.section->failure());
    }

    void signedOutTheSectionFreezes() {
        Fixture f;
        f.answer(notLinked);
        // Signed out, every pass goes straight back to sleep: no request is made, and exactly one
        // sleep is left pending.
        f.h.store().setUser(std::nullopt);
        f.h.settle();
        f.nextPass();
        f.nextPass();
        QCOMPARE(f.calls.count(), std::size_t(1));
        QVERIFY(f.shownButton(QStringLiteral("Connect Telegram")));
        QCOMPARE(f.h.fixture.sleep.waiting(), std::size_t(1));
    }

    // A cancelled request is no error to show, from the poll either.
    void aCancelledPollShowsNoError() {
        Fixture f;
        // The first load is cancelled. No error shows, and the checking text stays until a later
        // pass succeeds.
        f.answer(HostedError::cancelled());
        QVERIFY(!f.section->failure());
        QVERIFY(f.shows(QStringLiteral("Checking Telegram…")));
        f.nextPass();
        f.answer(notLinked);
        QVERIFY(f.shownButton(QStringLiteral("Connect Telegram")));
    }

    // A poll stopped by a new pairing keeps nothing of what it was waiting for and asks for
    // nothing more.
    void aStoppedPollKeepsNothing() {
        Fixture f;
        f.reachPending();
        f.nextPass();
        f.answer(notLinked);
        f.answer(pairing(QStringLiteral("p1"), QStringLiteral("expired")));
        f.nextPass();
        const std::size_t held = f.calls.count() - 1; // the link state of p1's pass, unanswered
        click(f.shownButton(QStringLiteral("Create a new link")));
        f.h.settle();
        // The newest call is the create for p2. Answering it by index leaves the held link-state
        // call open.
        QVERIFY(f.calls.answer(f.calls.count() - 1,
                               pairing(QStringLiteral("p2"), QStringLiteral("pending"), validUrl)));
        f.h.settle();
        const std::size_t after = f.calls.count(); // p2's poll waits for its link state
        // The stopped pass's held call now fails. Its error must not show, and the pass must not
        // go on to ask for p1.
        QVERIFY(f.calls.answer(held, HostedError::offline()));
        f.h.settle();
        QVERIFY(!f.section->failure());
        QCOMPARE(f.section->pairing()->id, QStringLiteral("p2"));
        QCOMPARE(f.calls.count(), after);
        for (std::size_t i = 0; i < f.calls.count(); ++i) {
            // Any GET of p1's pairing must come before the held call, which means it came from the
            // earlier pass.
            QVERIFY(f.calls.call(i).path != QStringLiteral("/v1/account/telegram/pairings/p1") || i < held);
        }
    }

    // A poll pass that began before an action keeps nothing: its late answer cannot bring back
    // what the action changed.
    void aPollOvertakenByAnActionKeepsNothing() {
        Fixture f;
        f.answer(linked);
        f.nextPass();
        const std::size_t held = f.calls.count() - 1; // the poll's link state, unanswered
        click(f.shownButton(QStringLiteral("Disconnect…")));
        f.h.settle();
        QVERIFY(f.h.alerts().choose(QStringLiteral("Disconnect")));
        f.h.settle();
        // Answers the DELETE and then the refresh it starts, both by index, so the held poll call
        // stays open.
        QVERIFY(f.calls.answer(f.calls.count() - 1, QByteArray()));
        f.h.settle();
        QVERIFY(f.calls.answer(f.calls.count() - 1, notLinked));
        f.h.settle();
        QVERIFY(f.shownButton(QStringLiteral("Connect Telegram")));
        // The stale answer says "linked".
        QVERIFY(f.calls.answer(held, linked));
        f.h.settle();
        // The late "linked" answer changes nothing, and the loaded state keeps an empty
        // connection.
        QVERIFY(!f.section->connection()->connection);
        QVERIFY(f.shownButton(QStringLiteral("Connect Telegram")));
    }

    void aStalePairingNeverReturns() {
        Fixture f;
        f.reachPending();
        f.nextPass();
        f.answer(notLinked);
        const std::size_t held = f.calls.count() - 1; // the poll's pairing, unanswered
        click(f.shownButton(QStringLiteral("Cancel")));
        f.h.settle();
        // The reject, then the refresh that follows it.
        QVERIFY(f.calls.answer(f.calls.count() - 1, QByteArray()));
        f.h.settle();
        QVERIFY(f.calls.answer(f.calls.count() - 1, notLinked));
        f.h.settle();
        // The held GET answers with p1 still pending. The cancelled pairing must stay gone.
        QVERIFY(f.calls.answer(held, pairing(QStringLiteral("p1"), QStringLiteral("pending"), validUrl)));
        f.h.settle();
        QVERIFY(!f.section->pairing());
        QVERIFY(f.shownButton(QStringLiteral("Connect Telegram")));
    }

    // The pairing's id goes into its paths as one segment; one that cannot be a segment is an
    // invalid answer, and nothing is sent for it.
    void pairingIdsInPaths() {
        Fixture f;
        f.answer(notLinked);
        click(f.shownButton(QStringLiteral("Connect Telegram")));
        f.h.settle();
        // Slashes in the id are sent as %2F inside one segment, so the request stays under
        // pairings/.
        f.answer(pairing(QStringLiteral("a/../b"), QStringLiteral("pending"), validUrl));
        f.nextPass();
        f.answer(notLinked);
        QCOMPARE(f.calls.last().path, QStringLiteral("/v1/account/telegram/pairings/a%2F..%2Fb"));

        Fixture g;
        g.answer(notLinked);
        click(g.shownButton(QStringLiteral("Connect Telegram")));
        g.h.settle();
        // ".." cannot be a segment even when encoded. Cancel then sends nothing and reports an
        // invalid response.
        g.answer(pairing(QStringLiteral(".."), QStringLiteral("pending"), validUrl));
        const auto before = g.calls.count();
        click(g.shownButton(QStringLiteral("Cancel")));
        g.h.settle();
        QCOMPARE(g.calls.count(), before);
        QCOMPARE(g.section->failure(),
                 std::optional(HostedError::invalidResponse().copy(QStringLiteral("this Mac"))));
    }

    void darkAppearance() {
        Fixture f;
        f.reachPending();
        f.nextPass();
        f.answer(notLinked);
        f.answer(pairing(QStringLiteral("p1"), QStringLiteral("claimed"), identity));
        const QStringList paths = f.h.snapshot(QStringLiteral("telegram-approval-again"));
        // One snapshot call yields two image paths, and both must exist on disk.
        QCOMPARE(paths.size(), 2);
        for (const QString& path : paths) {
            QVERIFY(QFile::exists(path));
        }
    }

    // Over real HTTP through the store's pass-through: create a link, poll, approve.
    void overRealHTTP() {
        // The section is built from the store alone, so the store's own pass-through sends real
        // requests to the local server.
        LoopbackHTTPServer server;
        ScreenHarness h;
        StoreFixture store(server);
        store.signIn();
        const LoopbackHTTPServer::Headers json{{"Content-Type", "application/json"}};
        // The server answers by path and reuses each answer until it is replaced. The link state
        // is swapped to linked before approving.
        server.answer("/v1/account/telegram", 200, notLinked, json);
        server.answer("/v1/account/telegram/pairings", 201,
                      pairing(QStringLiteral("pr_9-Z"), QStringLiteral("pending"), validUrl), json);
        server.answer("/v1/account/telegram/pairings/pr_9-Z", 200,
                      pairing(QStringLiteral("pr_9-Z"), QStringLiteral("claimed"), identity), json);
        server.answer("/v1/account/telegram/pairings/pr_9-Z/approve", 200, QByteArray("{}"), json);
        auto* section = new TelegramSection(store.store());
        h.show(section, QSize(760, 440));
        // Real requests finish asynchronously, so the test waits for results instead of answering
        // calls.
        QVERIFY(QTest::qWaitFor([&] { return section->connection().has_value(); }));
        h.settle();

        click(button(h.window(), QStringLiteral("Connect Telegram")));
        QVERIFY(QTest::qWaitFor([&] { return section->pairing() && !section->busy(); }));
        QCOMPARE(section->pairing()->state, QStringLiteral("pending"));
        // A pending pairing still gives a 2-second pause. Completing that pause starts the pass
        // that finds the pairing claimed.
        QCOMPARE(store.sleep.requested().back(), 2.0);
        QVERIFY(store.sleep.complete());
        QVERIFY(QTest::qWaitFor([&] { return section->pairing()->state == QStringLiteral("claimed"); }));
        h.settle();

        // Changed before Approve, so the refresh after approving finds the account linked.
        server.answer("/v1/account/telegram", 200, linked, json);
        click(button(h.window(), QStringLiteral("Approve connection")));
        QVERIFY(QTest::qWaitFor([&] { return !section->busy(); }));
        h.settle();
        QVERIFY(!section->pairing());
        QVERIFY(!section->failure());
        QVERIFY(button(h.window(), QStringLiteral("Disconnect…")));

        QStringList seen;
        for (const auto& request : server.received()) {
            seen << QString::fromLatin1(request.method + ' ' + request.target);
            // Every request carries the signed-in session's bearer token.
            QCOMPARE(request.header("Authorization"), QByteArray("Bearer access-token"));
        }
        // Six requests in order: the load, the create, the pass's link state and pairing, the
        // approve, and the refresh after approving.
        QCOMPARE(seen, (QStringList{"GET /v1/account/telegram", "POST /v1/account/telegram/pairings",
                                    "GET /v1/account/telegram", "GET /v1/account/telegram/pairings/pr_9-Z",
                                    "POST /v1/account/telegram/pairings/pr_9-Z/approve",
                                    "GET /v1/account/telegram"}));
        // Index 4 is the approve, and it sends an empty JSON object as its body.
        const auto& approve = server.received()[4];
        QCOMPARE(approve.body, QByteArray("{}"));
        QVERIFY(isFreshKey(QString::fromLatin1(approve.header("Idempotency-Key"))));
        // The create at index 1 and the approve carry different keys.
        QVERIFY(server.received()[1].header("Idempotency-Key") != approve.header("Idempotency-Key"));
    }
};

QTEST_MAIN(TelegramSectionTest)
#include "tst_TelegramSection.moc"
