/*
 * Exercises the store's availability-notification switch: which kinds count, how the switch state
 * is derived from the account settings, loading them with GET and saving a change with PUT through
 * the fixture's fake transport. A save updates the settings at once and sends the new preferences
 * with the revision they were built on. It then takes the server's answer, or rolls back with a
 * warning toast and an error. Holding a returned task before runTask lets a test look at the store
 * mid-save.
 */
#include "hosted/client/HostedError.h"
#include "tests/hosted/store/notifications/NotificationAnswers.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QRegularExpression>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::notifications;

namespace {

// An earlier error with only a title, to see whether a call keeps or replaces it.
ErrorCopy shown(const QString& title) {
    return ErrorCopy{title, std::nullopt, ErrorCopy::Fix::none, std::nullopt, false};
}

// The exact copy a hosted error with this status and code gives, so a test can compare the whole
// error the store set after a failed request.
ErrorCopy copyOf(int status, const QString& code) {
    return HostedError::problem(HostedProblem::withCode(status, code)).copy(QStringLiteral("this Mac"));
}

// Every rollback, from a failed save or from a second press during a save, shows this same warning
// toast.
void expectRollbackToast(const TestStore& store) {
    QVERIFY(store.toast());
    QCOMPARE(store.toast()->text, QStringLiteral("Couldn't save that. Try again."));
    QCOMPARE(store.toast()->symbol, QStringLiteral("exclamationmark.triangle"));
    QCOMPARE(store.toast()->role, VTRole::warning);
}

} // namespace

// Lets the optional summary and the kind list be QTest data columns.
Q_DECLARE_METATYPE(std::optional<NotificationSettingsSummary>)
Q_DECLARE_METATYPE(std::vector<QString>)

class NotificationsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void kindsSupported_data();
    void kindsSupported();
    void switchState_data();
    void switchState();
    void loadWhileSignedOutSendsNothing();
    void load();
    void loadFailureIsQuiet();
    void saveChangesInPlaceAndAppends();
    void saveTurnsTheAccountOnOnlyWhenSwitchedOn_data();
    void saveTurnsTheAccountOnOnlyWhenSwitchedOn();
    void saveFailureRollsBack();
    void secondPressWhileSavingRollsBack();
    void nothingToSave();
};

void NotificationsTest::kindsSupported_data() {
    QTest::addColumn<std::optional<NotificationSettingsSummary>>("summary");
    QTest::addColumn<std::vector<QString>>("expected");
    // The supported kinds pick offline, asleep and online out of supportedKinds in that order,
    // whatever order the service listed them in. Other kinds are skipped, and the text must match
    // exactly, so a change of case or a trailing space drops a kind.
    QTest::addRow("no settings") << std::optional<NotificationSettingsSummary>() << std::vector<QString>{};
    QTest::addRow("fixed order") << std::optional(settings(true, {}, {online, offline})) << std::vector{offline, online};
    QTest::addRow("all three among others")
        << std::optional(settings(true, {}, {QStringLiteral("security.login"), online, asleep, offline}))
        << std::vector{offline, asleep, online};
    QTest::addRow("exact text only")
        << std::optional(settings(true, {}, {QStringLiteral("Machine.Offline"), QStringLiteral("machine.online ")}))
        << std::vector<QString>{};
}

void NotificationsTest::kindsSupported() {
    QFETCH(std::optional<NotificationSettingsSummary>, summary);
    QFETCH(std::vector<QString>, expected);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setNotificationSettings(summary);
    QCOMPARE(store.availabilityKindsSupported(), expected);
}

void NotificationsTest::switchState_data() {
    QTest::addColumn<std::optional<NotificationSettingsSummary>>("summary");
    QTest::addColumn<bool>("expected");
    // The switch reads on only with settings loaded, the account enabled and at least one
    // availability kind supported. Each supported availability kind must then be on by its first
    // preference, a missing preference counting as on, while preferences for unsupported kinds are
    // ignored. For example, offline true then false reads on, and false then true reads off.
    QTest::addRow("no settings") << std::optional<NotificationSettingsSummary>() << false;
    QTest::addRow("account off") << std::optional(settings(false, {preference(offline, true)}, {offline})) << false;
    QTest::addRow("no kind supported") << std::optional(settings(true, {preference(offline, true)}, {})) << false;
    QTest::addRow("all on") << std::optional(settings(true, {preference(offline, true), preference(online, true)},
                                                      {offline, online}))
                            << true;
    QTest::addRow("a supported kind without preference counts as on")
        << std::optional(settings(true, {preference(offline, true)}, {offline, online})) << true;
    QTest::addRow("one off") << std::optional(settings(true, {preference(offline, false)}, {offline, online})) << false;
    QTest::addRow("an unsupported kind does not count")
        << std::optional(settings(true, {preference(asleep, false), preference(online, true)}, {online})) << true;
    QTest::addRow("the first of a kind decides, on")
        << std::optional(settings(true, {preference(offline, true), preference(offline, false)}, {offline})) << true;
    QTest::addRow("the first of a kind decides, off")
        << std::optional(settings(true, {preference(offline, false), preference(offline, true)}, {offline})) << false;
}

void NotificationsTest::switchState() {
    QFETCH(std::optional<NotificationSettingsSummary>, summary);
    QFETCH(bool, expected);
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setNotificationSettings(summary);
    QCOMPARE(store.tellMeAboutAvailability(), expected);
}

void NotificationsTest::loadWhileSignedOutSendsNothing() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    runTask(store.loadNotificationSettings());
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(!store.notificationSettings());
}

void NotificationsTest::load() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // An earlier error, which a successful load clears.
    store.setErrors({{StoreArea::notifications, shown(QStringLiteral("earlier"))}});
    const NotificationSettingsSummary loaded =
        settings(true, {preference(offline, true, QStringLiteral("push"))}, {offline, online});
    fixture.transport().reply(200, answer(loaded));
    runTask(store.loadNotificationSettings());
    // The load is a plain GET: no query, no body, no idempotency key and a timeout of 20.
    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("GET"));
    QCOMPARE(request.url.path(), QStringLiteral("/v1/account/notification-settings"));
    QVERIFY(!request.url.hasQuery());
    QVERIFY(!request.body);
    QVERIFY(!request.headers.value("Idempotency-Key"));
    QCOMPARE(request.timeoutInterval, 20.0);
    QCOMPARE(store.notificationSettings(), std::optional(loaded));
    QVERIFY(!store.error(StoreArea::notifications));
    QVERIFY(store.activities().isEmpty());
}

void NotificationsTest::loadFailureIsQuiet() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    const NotificationSettingsSummary kept = settings(true, {}, {offline});
    store.setNotificationSettings(kept);
    fixture.transport().reply(500);
    runTask(store.loadNotificationSettings());
    // Nothing shown yet: the failure is shown.
    QCOMPARE(store.error(StoreArea::notifications), std::optional(copyOf(500, QStringLiteral("server_error"))));
    QCOMPARE(store.notificationSettings(), std::optional(kept));
    // Something shown: it stays.
    store.setErrors({{StoreArea::notifications, shown(QStringLiteral("earlier"))}});
    // A 200 answer holding only a numeric revision yields no settings; the load fails again, but
    // the error already shown is not overwritten.
    fixture.transport().reply(200, "{\"revision\":1}");
    runTask(store.loadNotificationSettings());
    QCOMPARE(store.error(StoreArea::notifications), std::optional(shown(QStringLiteral("earlier"))));
    QCOMPARE(store.notificationSettings(), std::optional(kept));
}

void NotificationsTest::saveChangesInPlaceAndAppends() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // The first offline preference has a style and the second is a duplicate, online has no
    // preference, and security.login is not an availability kind. Offline being off makes the
    // switch read off.
    const NotificationSettingsSummary previous =
        settings(true,
                 {preference(QStringLiteral("security.login"), true, QStringLiteral("banner")),
                  preference(offline, false, QStringLiteral("push")), preference(offline, false)},
                 {offline, online, QStringLiteral("security.login")}, QStringLiteral("rev-5"));
    store.setNotificationSettings(previous);
    QCOMPARE(store.tellMeAboutAvailability(), false);
    const NotificationSettingsSummary saved = settings(true, {preference(offline, true)}, {offline}, QStringLiteral("rev-6"));
    fixture.transport().reply(200, answer(saved), {}, 0.001);

    // Switching on changes only the first offline preference in place, keeping its push style. It
    // leaves the duplicate and security.login alone, appends online with no style and keeps
    // revision rev-5 until the answer comes.
    auto running = store.setTellMeAboutAvailability(true);
    // At once: the switch shows the new state while the save runs.
    const NotificationSettingsSummary optimistic =
        settings(true,
                 {preference(QStringLiteral("security.login"), true, QStringLiteral("banner")),
                  preference(offline, true, QStringLiteral("push")), preference(offline, false), preference(online, true)},
                 {offline, online, QStringLiteral("security.login")}, QStringLiteral("rev-5"));
    QCOMPARE(store.notificationSettings(), std::optional(optimistic));
    QVERIFY(store.tellMeAboutAvailability());
    // While it runs, the save counts as a notifications activity, and that activity must be gone
    // afterwards.
    QVERIFY(store.isBusy(StoreActivity::notifications));
    runTask(std::move(running));

    const URLRequest& request = fixture.transport().requests().front();
    QCOMPARE(request.method, QStringLiteral("PUT"));
    QCOMPARE(request.url.path(), QStringLiteral("/v1/account/notification-settings"));
    QCOMPARE(request.timeoutInterval, 20.0);
    // The idempotency key must be a lowercase UUID in its hyphenated form.
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    QVERIFY(uuid.match(QString::fromLatin1(request.headers.value("Idempotency-Key").value_or(QByteArray()))).hasMatch());
    // The body names the revision the change was built on and lists every preference in order,
    // with object keys sorted and an absent style written as null. Enabled is left out because the
    // account was already on.
    QCOMPARE(request.body,
             std::optional(QByteArray("{\"expectedRevision\":\"rev-5\",\"preferences\":["
                                      "{\"enabled\":true,\"kind\":\"security.login\",\"style\":\"banner\"},"
                                      "{\"enabled\":true,\"kind\":\"machine.offline\",\"style\":\"push\"},"
                                      "{\"enabled\":false,\"kind\":\"machine.offline\",\"style\":null},"
                                      "{\"enabled\":true,\"kind\":\"machine.online\",\"style\":null}]}")));
    // Afterwards the settings are exactly the server's answer, rev-6 with its single preference,
    // not the optimistic copy.
    QCOMPARE(store.notificationSettings(), std::optional(saved));
    QVERIFY(!store.toast());
    QVERIFY(store.errors().isEmpty());
    QVERIFY(store.activities().isEmpty());
}

void NotificationsTest::saveTurnsTheAccountOnOnlyWhenSwitchedOn_data() {
    QTest::addColumn<bool>("accountOn");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("sendsEnabled");
    // Enabled goes into the body, sorted ahead of expectedRevision, only when switching on with
    // the account off. In that case the local copy also shows the account on; otherwise it keeps
    // its value.
    QTest::addRow("account off, switched on") << false << true << true;
    QTest::addRow("account off, switched off") << false << false << false;
    QTest::addRow("account on, switched off") << true << false << false;
    QTest::addRow("account on, switched on") << true << true << false;
}

void NotificationsTest::saveTurnsTheAccountOnOnlyWhenSwitchedOn() {
    QFETCH(bool, accountOn);
    QFETCH(bool, on);
    QFETCH(bool, sendsEnabled);
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setNotificationSettings(settings(accountOn, {preference(online, !on)}, {online}));
    fixture.transport().reply(200, answer(settings(true, {}, {online})), {}, 0.001);
    auto running = store.setTellMeAboutAvailability(on);
    QCOMPARE(store.notificationSettings()->enabled, on || accountOn);
    // The single online preference is flipped in place to the new value.
    QCOMPARE(store.notificationSettings()->preferences, std::vector{preference(online, on)});
    runTask(std::move(running));
    const QByteArray body = fixture.transport().requests().front().body.value_or(QByteArray());
    QCOMPARE(body.contains("\"enabled\":true,\"expectedRevision\""), sendsEnabled);
    QCOMPARE(body.startsWith("{\"enabled\""), sendsEnabled);
}

void NotificationsTest::saveFailureRollsBack() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    const NotificationSettingsSummary previous = settings(true, {preference(offline, true)}, {offline});
    store.setNotificationSettings(previous);
    // This earlier error is replaced by the failed save's error.
    store.setErrors({{StoreArea::notifications, shown(QStringLiteral("earlier"))}});
    fixture.transport().reply(503);
    runTask(store.setTellMeAboutAvailability(false));
    // A 503 puts back the settings from before the press.
    QCOMPARE(store.notificationSettings(), std::optional(previous));
    QCOMPARE(store.error(StoreArea::notifications), std::optional(copyOf(503, QStringLiteral("server_error"))));
    expectRollbackToast(store);
    QVERIFY(store.activities().isEmpty());
}

void NotificationsTest::secondPressWhileSavingRollsBack() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    store.setNotificationSettings(settings(true, {preference(offline, false)}, {offline}));
    const NotificationSettingsSummary saved = settings(true, {preference(offline, true)}, {offline}, QStringLiteral("r2"));
    fixture.transport().reply(200, answer(saved), {}, 0.001);

    auto first = store.setTellMeAboutAvailability(true);
    const std::optional<NotificationSettingsSummary> during = store.notificationSettings();
    QVERIFY(store.tellMeAboutAvailability());
    // The second press flips the switch, finds the save busy and flips it back.
    runTask(store.setTellMeAboutAvailability(false));
    // The refused press restores what the first save had set, sends no second request and raises
    // only the rollback toast, with no error.
    QCOMPARE(store.notificationSettings(), during);
    expectRollbackToast(store);
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
    QVERIFY(!store.error(StoreArea::notifications));

    // The first save still completes normally and takes the server's answer.
    runTask(std::move(first));
    QCOMPARE(store.notificationSettings(), std::optional(saved));
    QCOMPARE(fixture.transport().requests().size(), std::size_t(1));
}

void NotificationsTest::nothingToSave() {
    StoreFixture fixture;
    fixture.signIn();
    TestStore& store = fixture.store();
    // With no settings loaded, the press has nothing to change.
    runTask(store.setTellMeAboutAvailability(true));
    const NotificationSettingsSummary unsupported = settings(false, {}, {QStringLiteral("security.login")});
    // Settings that support no availability kind also leave nothing to save, and the account is
    // not turned on either.
    store.setNotificationSettings(unsupported);
    runTask(store.setTellMeAboutAvailability(true));
    QCOMPARE(store.notificationSettings(), std::optional(unsupported));
    QVERIFY(fixture.transport().requests().empty());
    QVERIFY(!store.toast());
}

QTEST_GUILESS_MAIN(NotificationsTest)
#include "tst_Notifications.moc"
