/*
 * Pins the account form's readiness rules in table-driven Qt tests, each run on a fresh
 * StoreFixture store: createAccountReady, signInReady, trimmedEmail and signUpPaused. Each _data
 * slot builds rows of inputs with the expected answer, and its paired slot fetches one row, sets
 * those fields on the store and compares a single result. The rows sit on the boundaries. A new
 * account's password minimum is counted in user-perceived characters. The rows also fix which
 * blanks trimming removes from a name or an address, and how each of the three sign-up
 * availability states acts.
 */
#include "tests/support/StoreFixture.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// A text of `count` user-perceived characters, each "e" with a combining acute accent (two
// UTF-16 units apiece).
QString accented(int count) {
    // accented(9) is 18 UTF-16 units, above ten, yet the table expects it to fail, so the password
    // minimum is checked in characters, not units.
    return QString(QStringLiteral("e\u0301")).repeated(count);
}

// `count` flags, each two regional indicators (four UTF-16 units apiece).
QString flags(int count) {
    // flags(9) is 36 units but only 9 characters; the table marks it not ready for the same
    // reason.
    return QString(QStringLiteral("\U0001F1E9\U0001F1EA")).repeated(count);
}

} // namespace

// Registers std::optional<bool> so QTest columns and QFETCH can carry the three sign-up states:
// not known, open and paused.
Q_DECLARE_METATYPE(std::optional<bool>)

// The account form's readiness: what lets "Create account" and "Sign in" go ahead.
class AccountReadinessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void createAccountReady_data();
    void createAccountReady();
    void signInReady_data();
    void signInReady();
    void trimmedEmail_data();
    void trimmedEmail();
    void signUpPaused_data();
    void signUpPaused();
};

void AccountReadinessTest::createAccountReady_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    // An empty optional means availability is not known yet, and the rows show it counts as open:
    // only an explicit false blocks account creation.
    QTest::addColumn<std::optional<bool>>("signUpAvailable");
    QTest::addColumn<bool>("ready");

    const QString email = QStringLiteral("ada@example.com");
    // Exactly ten characters, the shortest password the rows accept.
    const QString password = QStringLiteral("0123456789");
    QTest::addRow("everything filled in") << "Ada" << email << password << std::optional<bool>() << true;
    QTest::addRow("sign-up known to be open") << "Ada" << email << password << std::optional(true) << true;
    QTest::addRow("sign-up paused") << "Ada" << email << password << std::optional(false) << false;

    // Nine ASCII characters fail and ten pass, so the minimum is ten.
    QTest::addRow("password of 9 characters") << "Ada" << email << "012345678" << std::optional<bool>() << false;
    QTest::addRow("password of 10 characters") << "Ada" << email << password << std::optional<bool>() << true;
    QTest::addRow("9 accented letters, 18 units") << "Ada" << email << accented(9) << std::optional<bool>() << false;
    QTest::addRow("10 accented letters") << "Ada" << email << accented(10) << std::optional<bool>() << true;
    QTest::addRow("9 flags, 36 units") << "Ada" << email << flags(9) << std::optional<bool>() << false;
    QTest::addRow("10 flags") << "Ada" << email << flags(10) << std::optional<bool>() << true;
    // Blanks are not trimmed from the password: ten spaces count as ten characters and pass.
    QTest::addRow("ten spaces are a password") << "Ada" << email << QString(10, QLatin1Char(' '))
                                               << std::optional<bool>() << true;

    QTest::addRow("empty name") << "" << email << password << std::optional<bool>() << false;
    QTest::addRow("name of spaces") << "   " << email << password << std::optional<bool>() << false;
    QTest::addRow("name of tabs and spaces") << "\t \t" << email << password << std::optional<bool>() << false;
    // U+00A0 and U+2003 are removed like spaces, so this name counts as empty and the form is not
    // ready.
    QTest::addRow("name of no-break spaces") << "\u00a0\u2003" << email << password << std::optional<bool>()
                                             << false;
    // Only spaces and tabs are trimmed here; a line break is left, so the name is not empty.
    QTest::addRow("name of a newline") << "\n" << email << password << std::optional<bool>() << true;
    // A carriage return followed by a newline is also left in place, so the name is not empty.
    QTest::addRow("name of a carriage return") << "\r\n" << email << password << std::optional<bool>() << true;
    QTest::addRow("name with blanks around") << " \tAda\t " << email << password << std::optional<bool>() << true;

    // Without an @ the address fails the check, even with every other field valid.
    QTest::addRow("address without @") << "Ada" << "ada.example.com" << password << std::optional<bool>() << false;
    // Leading spaces and a trailing newline are trimmed from the address before the check, unlike
    // a newline given as the name.
    QTest::addRow("address with blanks around") << "Ada" << "  ada@example.com\n" << password
                                                << std::optional<bool>() << true;
}

void AccountReadinessTest::createAccountReady() {
    QFETCH(QString, name);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(std::optional<bool>, signUpAvailable);
    QFETCH(bool, ready);

    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setName(name);
    store.setEmail(email);
    store.setPassword(password);
    store.setSignUpAvailable(signUpAvailable);
    // The fixture is local to each row, so nothing set by one row carries into the next.
    QCOMPARE(store.createAccountReady(), ready);
}

void AccountReadinessTest::signInReady_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ready");

    // Sign-in needs only a non-empty password, so one character is enough here, unlike the ten a
    // new account needs.
    const QString password = QStringLiteral("x");
    QTest::addRow("plausible") << "ada@example.com" << password << true;
    QTest::addRow("blanks and a newline around") << "  ada@example.com\n" << password << true;
    QTest::addRow("shortest plausible") << "a@b.c" << password << true;
    // A second @ is accepted: the check does not demand exactly one.
    QTest::addRow("a second @ after the first") << "a@b@example.com" << password << true;
    QTest::addRow("empty password") << "ada@example.com" << "" << false;
    // A single space is kept as a password; sign-in readiness does not trim it.
    QTest::addRow("one space is a password") << "ada@example.com" << " " << true;
    QTest::addRow("empty address") << "" << password << false;
    QTest::addRow("begins with @") << "@example.com" << password << false;
    QTest::addRow("domain without a dot") << "ada@example" << password << false;
    QTest::addRow("domain ending with a dot") << "ada@example." << password << false;
    QTest::addRow("space inside") << "ada lovelace@example.com" << password << false;
    // A space inside the address fails but a tab inside passes; the table pins both.
    QTest::addRow("tab inside passes") << "ada\tl@example.com" << password << true;
    // "a@" (2) + 314 'b' + ".com" (4) = 320 characters, the longest address accepted.
    QTest::addRow("320 characters") << QString(QStringLiteral("a@")) + QString(314, QLatin1Char('b')) + ".com"
                                    << password << true;
    QTest::addRow("321 characters") << QString(QStringLiteral("a@")) + QString(315, QLatin1Char('b')) + ".com"
                                    << password << false;
    // Counted in characters, not UTF-16 units: 320 characters in 636 units pass, 321 fail.
    QTest::addRow("320 characters, mostly accented") << QString(QStringLiteral("a@")) + accented(314) + ".com"
                                                     << password << true;
    // 2 + 315 accented letters + 4 = 321 characters, one past the limit, so it fails while the
    // 314-letter row passes.
    QTest::addRow("321 characters, mostly accented") << QString(QStringLiteral("a@")) + accented(315) + ".com"
                                                     << password << false;
}

void AccountReadinessTest::signInReady() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, ready);

    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.setEmail(email);
    store.setPassword(password);
    QCOMPARE(store.signInReady(), ready);
}

void AccountReadinessTest::trimmedEmail_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("trimmed");
    QTest::addRow("as typed") << "ada@example.com" << "ada@example.com";
    QTest::addRow("blanks, tabs and newlines") << " \t ada@example.com \r\n" << "ada@example.com";
    // Trimming touches only the ends; the space before the @ stays.
    QTest::addRow("inner blanks stay") << " ada @example.com " << "ada @example.com";
    // Only blanks, a tab and a newline: trimming leaves the empty string.
    QTest::addRow("nothing") << "\n \t" << "";
}

void AccountReadinessTest::trimmedEmail() {
    QFETCH(QString, email);
    QFETCH(QString, trimmed);
    StoreFixture fixture;
    fixture.store().setEmail(email);
    QCOMPARE(fixture.store().trimmedEmail(), trimmed);
}

void AccountReadinessTest::signUpPaused_data() {
    QTest::addColumn<std::optional<bool>>("signUpAvailable");
    QTest::addColumn<bool>("paused");
    // Not knowing yet is not a pause; only an explicit false is.
    QTest::addRow("not known yet") << std::optional<bool>() << false;
    QTest::addRow("available") << std::optional(true) << false;
    QTest::addRow("unavailable") << std::optional(false) << true;
}

void AccountReadinessTest::signUpPaused() {
    QFETCH(std::optional<bool>, signUpAvailable);
    QFETCH(bool, paused);
    StoreFixture fixture;
    fixture.store().setSignUpAvailable(signUpAvailable);
    QCOMPARE(fixture.store().signUpPaused(), paused);
}

QTEST_GUILESS_MAIN(AccountReadinessTest)
#include "tst_AccountReadiness.moc"
