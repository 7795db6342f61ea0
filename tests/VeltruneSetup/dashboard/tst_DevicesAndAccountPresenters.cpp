// The tables of the devices page, the add-computer sheet and the account page.
#include "VeltruneSetup/dashboard/AccountPresenter.h"
#include "VeltruneSetup/dashboard/AddComputerPresenter.h"
#include "VeltruneSetup/dashboard/DevicesPresenter.h"

#include "tests/VeltruneSetup/dashboard/DashboardTestData.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test::dashboard;

namespace {

// Wraps sessions in a DeviceSessionList with the fixed revision "r". truncated is false unless a
// test asks for it, as the footer test does.
DeviceSessionList listOf(std::vector<DeviceSession> sessions, bool truncated = false) {
    DeviceSessionList list;
    list.revision = QStringLiteral("r");
    list.sessions = std::move(sessions);
    list.truncated = truncated;
    return list;
}

// Pins the clock to referenceNow, the zone to UTC and the locale to C, so subtitles compare as
// exact strings.
QString subtitle(const DeviceSession& session) {
    return deviceSubtitle(session, referenceNow(), QTimeZone::utc(), QLocale::c());
}

} // namespace

class DevicesAndAccountPresentersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Outcomes checked: no list is false; mac and phone is false; adding the session built with
    // both trailing flags false is still false; phone with a revoked session is false; mac, phone
    // and a plain browser session is true, as is the twelve-device list.
    void signOutOthersThreshold() {
        const DeviceSession mac = device("m", "Mac", "macos", 0, true, true);
        const DeviceSession phone = device("p", "Phone", "ios", 5);
        const DeviceSession browser = device("b", "Browser", "web", 5);
        const DeviceSession locked = device("l", "Locked", "web", 5, false, false);
        DeviceSession revoked = device("r", "Gone", "web", 5);
        revoked.revokedAt = at(1);
        QVERIFY(!showsSignOutOthers(std::nullopt));
        QVERIFY(!showsSignOutOthers(listOf({mac, phone})));
        QVERIFY(!showsSignOutOthers(listOf({mac, phone, locked})));
        QVERIFY(!showsSignOutOthers(listOf({phone, revoked})));
        QVERIFY(showsSignOutOthers(listOf({mac, phone, browser})));
        QVERIFY(showsSignOutOthers(twelveDevices()));
    }

    // The footer appears only for a truncated list and is empty with no list. listFace maps
    // (false,false) to skeleton, (false,true) to nothing and (true,true) to rows.
    void footerAndFaces() {
        QCOMPARE(devicesFooter(listOf({}, true)), QStringLiteral("Showing the 100 most recent."));
        QCOMPARE(devicesFooter(listOf({}, false)), QString());
        QCOMPARE(devicesFooter(std::nullopt), QString());
        QCOMPARE(listFace(false, false), ListFace::skeleton);
        QCOMPARE(listFace(false, true), ListFace::nothing);
        QCOMPARE(listFace(true, true), ListFace::rows);
    }

    // The current session reads "This Mac · Signed in 7 min ago" with no activity part. Others
    // read "Signed in … · active …". An unparsable createdAt drops the first part, and with
    // lastActiveAt also gone the subtitle is empty. Sign-out is offered neither for the current
    // Mac nor for a session that isn't revocable.
    void deviceSubtitles() {
        DeviceSession mac = device("m", "Mac", "macos", 3, true);
        mac.createdAt = at(7);
        QCOMPARE(subtitle(mac), QStringLiteral("This Mac · Signed in 7 min ago"));
        DeviceSession phone = device("p", "Phone", "ios", 3);
        phone.createdAt = at(7);
        QCOMPARE(subtitle(phone), QStringLiteral("Signed in 7 min ago · active 3 min ago"));
        phone.createdAt = QStringLiteral("not a date");
        QCOMPARE(subtitle(phone), QStringLiteral("active 3 min ago"));
        phone.risk.lastActiveAt.reset();
        QCOMPARE(subtitle(phone), QString());
        QVERIFY(offersSignOut(phone));
        QVERIFY(!offersSignOut(mac));
        phone.revocable = false;
        QVERIFY(!offersSignOut(phone));
    }

    // Four codes give two chips. never_used_second_factor and delegated_without_second_factor
    // share the text "No second factor", which shows once. unknown_code adds nothing, and chips
    // keep their first-appearance order.
    void riskChipsOncePerText() {
        DeviceSession phone = device("p", "Phone", "ios", 3, false, true,
                                     {QStringLiteral("never_used_second_factor"), QStringLiteral("new_device"),
                                      QStringLiteral("delegated_without_second_factor"), QStringLiteral("unknown_code")});
        QCOMPARE(deviceRiskChips(phone), (std::vector<QString>{QStringLiteral("No second factor"), QStringLiteral("New device")}));
    }

    // The title names the device, or reads "this device" when there is none.
    void revokeTitles() {
        QCOMPARE(signOutDeviceTitle(device("p", "Ada's iPhone", "ios", 1)), QStringLiteral("Sign out Ada's iPhone?"));
        QCOMPARE(signOutDeviceTitle(std::nullopt), QStringLiteral("Sign out this device?"));
    }

    // pending shows the expiry clock time: referenceNow plus 10 minutes reads 05:16 in UTC.
    // redeemed reads "Used", and every other state falls back to "Created N min ago". When
    // createdAt is unparsable, the row shows the age of expiresAt, at(3), as "3 min". An
    // unparsable or empty expiry leaves the subtitle empty, even for redeemed.
    void setupSubtitleTable_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("createdAt");
        QTest::addColumn<QString>("expiresAt");
        QTest::addColumn<QString>("subtitle");
        const QString created = at(7);
        const QString expires = VTTime::iso(referenceNow().addSecs(10 * 60));
        QTest::addRow("pending") << "pending" << created << expires << "Expires 05:16";
        QTest::addRow("redeemed") << "redeemed" << created << expires << "Used";
        QTest::addRow("expired") << "expired" << created << expires << "Created 7 min ago";
        QTest::addRow("revoked") << "revoked" << created << expires << "Created 7 min ago";
        QTest::addRow("unknown state") << "paused" << created << expires << "Created 7 min ago";
        QTest::addRow("creation unparsable") << "expired" << "yesterday" << at(3) << "Created 3 min ago";
        QTest::addRow("expiry unparsable") << "pending" << created << "soon" << "";
        QTest::addRow("expiry unparsable, used") << "redeemed" << created << "" << "";
    }
    void setupSubtitleTable() {
        QFETCH(QString, state);
        QFETCH(QString, createdAt);
        QFETCH(QString, expiresAt);
        QFETCH(QString, subtitle);
        SetupCommandSummary command;
        command.state = state;
        command.createdAt = createdAt;
        command.expiresAt = expiresAt;
        QCOMPARE(setupCommandSubtitle(command, referenceNow(), QTimeZone::utc(), QLocale::c()), subtitle);
    }

    // notSure gives no value to send for either choice. docker is sent as "container" and terminal
    // as "foreground", while rawValue(docker) stays "docker".
    void addComputerChoices() {
        using namespace AddComputerChoices;
        QCOMPARE(platformSent(SystemChoice::linux), std::optional<QString>(QStringLiteral("linux")));
        QCOMPARE(platformSent(SystemChoice::wsl), std::optional<QString>(QStringLiteral("wsl")));
        QCOMPARE(platformSent(SystemChoice::notSure), std::optional<QString>());
        QCOMPARE(supervisorSent(SupervisorChoice::systemd), std::optional<QString>(QStringLiteral("systemd")));
        QCOMPARE(supervisorSent(SupervisorChoice::docker), std::optional<QString>(QStringLiteral("container")));
        QCOMPARE(supervisorSent(SupervisorChoice::terminal), std::optional<QString>(QStringLiteral("foreground")));
        QCOMPARE(supervisorSent(SupervisorChoice::notSure), std::optional<QString>());
        QCOMPARE(label(SystemChoice::wsl), QStringLiteral("Windows with WSL"));
        QCOMPARE(label(SupervisorChoice::systemd), QStringLiteral("Service (systemd)"));
        QCOMPARE(rawValue(SupervisorChoice::docker), QStringLiteral("docker"));
    }

    // Ready exactly when the store, which trims the name, would send it.
    void addComputerNameReadiness_data() {
        // All of these Unicode blanks count as white space: no-break, ideographic, em, thin,
        // narrow no-break, medium mathematical and ogham spaces. A name padded with them is still
        // ready.
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ready");
        QTest::addRow("empty") << QString() << false;
        QTest::addRow("spaces and a tab") << QStringLiteral("  \t ") << false;
        QTest::addRow("a line break") << QStringLiteral("\n") << false;
        QTest::addRow("no-break space") << QStringLiteral("\u00a0") << false;
        QTest::addRow("ideographic space") << QStringLiteral("\u3000\u3000") << false;
        QTest::addRow("em and thin spaces") << QStringLiteral("\u2003\u2009\u202f") << false;
        QTest::addRow("mixed white space") << QStringLiteral(" \u00a0\t\u3000\u205f\u1680 ") << false;
        QTest::addRow("a name in spaces") << QStringLiteral("  box  ") << true;
        QTest::addRow("a name in wide spaces") << QStringLiteral("\u3000box\u00a0") << true;
        QTest::addRow("one letter") << QStringLiteral("b") << true;
    }
    void addComputerNameReadiness() {
        QFETCH(QString, name);
        QFETCH(bool, ready);
        QCOMPARE(addComputerNameReady(name), ready);
    }

    // mintedState defaults to "pending" when there is no state, and the unknown state "paused"
    // still shows the command. The expired copy carries the code enrollment_token_invalid, and the
    // revoked copy has no body.
    void commandStates() {
        QCOMPARE(mintedState(std::nullopt), QStringLiteral("pending"));
        QCOMPARE(mintedState(QStringLiteral("redeemed")), QStringLiteral("redeemed"));
        QCOMPARE(commandFace(QStringLiteral("expired")), CommandFace::expired);
        QCOMPARE(commandFace(QStringLiteral("revoked")), CommandFace::revoked);
        QCOMPARE(commandFace(QStringLiteral("paused")), CommandFace::command);
        QCOMPARE(expiredCommandCopy().code, std::optional<QString>(QStringLiteral("enrollment_token_invalid")));
        QVERIFY(!revokedCommandCopy().body);
        MintedSetupCommand minted{QStringLiteral("t1"), QStringLiteral("curl …"), VTTime::iso(referenceNow().addSecs(600)),
                                  QStringLiteral("r")};
        // Expiry 600 s after referenceNow reads 05:16. An unparsable expiry or no command leaves
        // the title as just "Leave setup?".
        QCOMPARE(leaveTitle(minted, QLocale::c(), QTimeZone::utc()),
                 QStringLiteral("Leave setup? The command still works until 05:16."));
        minted.expiresAt = QStringLiteral("later");
        QCOMPARE(leaveTitle(minted, QLocale::c(), QTimeZone::utc()), QStringLiteral("Leave setup?"));
        QCOMPARE(leaveTitle(std::nullopt, QLocale::c(), QTimeZone::utc()), QStringLiteral("Leave setup?"));
        // With the token "t1", the name resolves to "build-server" from the three-command test
        // data.
        QCOMPARE(mintedMachineName(minted, threeSetupCommands()), QStringLiteral("build-server"));
    }

    // The full summary with true gives five rows, in this order: two-step (pill On, no subtitle),
    // passkeys (device list, passkey action), two texts ("On", then "3 of 10 left" with a
    // divider), and a warning-role "Update your password" row. Only the last row has no divider.
    void securityRowsFull() {
        const std::vector<SecurityRow> rows = securityRows(fullSecurity(), true);
        QCOMPARE(rows.size(), std::size_t(5));
        QCOMPARE(rows[0].title, QStringLiteral("Two-step verification"));
        QCOMPARE(rows[0].pill->label(), QStringLiteral("On"));
        QCOMPARE(rows[0].symbolRole, VTRole::success);
        QVERIFY(!rows[0].subtitle);
        QCOMPARE(rows[1].subtitle, std::optional<QString>(QStringLiteral("MacBook Pro, iPhone")));
        QCOMPARE(rows[1].trailing, SecurityRow::Trailing::passkeyAction);
        QCOMPARE(rows[2].text, QStringLiteral("On"));
        QCOMPARE(rows[3].text, QStringLiteral("3 of 10 left"));
        QVERIFY(rows[3].showsDivider);
        QCOMPARE(rows[4].title, QStringLiteral("Update your password"));
        QCOMPARE(rows[4].subtitleRole, std::optional(VTRole::warning));
        QCOMPARE(rows[4].symbol, QStringLiteral("key"));
        QCOMPARE(rows[4].symbolRole, VTRole::warning);
        QVERIFY(!rows[4].showsDivider);
    }

    // An empty Totp and an empty passwordHashUpgrade with false give four rows. Two-step then
    // reads Off in the warning role with a passkey hint, and the passkeys row reads "None yet"
    // with no action. Setting passwordHashUpgrade still gives four rows here.
    void securityRowsSparse() {
        AccountSecuritySummary security;
        security.totp = AccountSecuritySummary::Totp{};
        security.passwordHashUpgrade = QString();
        const std::vector<SecurityRow> rows = securityRows(security, false);
        QCOMPARE(rows.size(), std::size_t(4));
        QCOMPARE(rows[0].pill->label(), QStringLiteral("Off"));
        QCOMPARE(rows[0].pill->role(), VTRole::warning);
        QCOMPARE(rows[0].pill->symbol(), QStringLiteral("exclamationmark.shield"));
        QCOMPARE(rows[0].subtitle, std::optional<QString>(QStringLiteral("Add a passkey to protect risky actions.")));
        QCOMPARE(rows[0].symbolRole, VTRole::warning);
        QCOMPARE(rows[1].subtitle, std::optional<QString>(QStringLiteral("None yet")));
        QCOMPARE(rows[1].trailing, SecurityRow::Trailing::none);
        QCOMPARE(rows[2].text, QStringLiteral("Off"));
        QCOMPARE(rows[3].text, QStringLiteral("None"));
        QVERIFY(!rows[3].showsDivider);
        security.passwordHashUpgrade = QStringLiteral("REHASH_REQUIRED");
        QCOMPARE(securityRows(security, false).size(), std::size_t(4));
    }

    // No user gives "V" and "Signed out". Otherwise the initial is the display name's first letter
    // in upper case ("ada Lovelace" gives "A"), and an empty display name gives an empty initial
    // even when an email is present.
    void userCards() {
        QCOMPARE(userCard(std::nullopt), (UserCard{"V", "Signed out", ""}));
        QCOMPARE(userCard(HostedUser{"u", "ada@example.com", "ada Lovelace"}),
                 (UserCard{"A", "ada Lovelace", "ada@example.com"}));
        QCOMPARE(userCard(HostedUser{"u", "x@example.com", ""}).initial, QString());
    }
};

// QTEST_MAIN runs every private slot, and the moc include builds the Q_OBJECT class defined in
// this file.
QTEST_MAIN(DevicesAndAccountPresentersTest)
#include "tst_DevicesAndAccountPresenters.moc"
