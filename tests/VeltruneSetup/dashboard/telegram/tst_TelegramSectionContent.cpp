/*
 * Tests the decision helpers behind the Telegram dashboard section: which content the section
 * shows, which pairing sub-state applies, how an account is labelled, and how polling pauses and
 * reports failures. The anonymous-namespace helpers build fixed identity, link-state and pairing
 * values. The data-driven slots turn those values into table rows, and QFETCH passes each row to
 * the static function under test.
 */
#include "VeltruneSetup/dashboard/TelegramSectionContent.h"

#include <QtTest>

using namespace veltrune;

namespace {

// Builds one fixed identity, with the username defaulting to ada_b. Passing std::nullopt produces
// the username-less case that accountLine must handle.
TelegramIdentity ada(std::optional<QString> username = QStringLiteral("ada_b")) {
    return {QStringLiteral("88112233"), QStringLiteral("Ada Byron"), std::move(username)};
}

// The configured flag is set independently of linked, so rows can cover a live link whose section
// is not configured.
TelegramConnection linkState(bool configured, bool linked) {
    TelegramConnection state{
        .configured = configured, .botUsername = QStringLiteral("veltrune_bot"), .connection = std::nullopt};
    if (linked) {
        state.connection = TelegramConnection::Connection{
            QStringLiteral("c1"), ada(), QStringLiteral("2025-02-01T09:00:00Z"), std::nullopt};
    }
    return state;
}

// The state string is passed through unchanged, so pairingContent sees exactly what the row
// supplies. The identity stays empty unless withIdentity is set.
TelegramPairing pairing(QString state, bool withIdentity = false) {
    TelegramPairing result{
        QStringLiteral("p1"),      std::move(state), QStringLiteral("2025-03-01T10:10:00Z"),
        QStringLiteral("481 302"), std::nullopt,     std::nullopt};
    if (withIdentity) {
        result.identity = ada();
    }
    return result;
}

} // namespace

// Without these declarations QTest::addColumn cannot take std::optional columns.
Q_DECLARE_METATYPE(std::optional<veltrune::TelegramConnection>)
Q_DECLARE_METATYPE(std::optional<veltrune::TelegramPairing>)

class TelegramSectionContentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void content_data() {
        QTest::addColumn<std::optional<TelegramConnection>>("connection");
        QTest::addColumn<std::optional<TelegramPairing>>("shown");
        QTest::addColumn<bool>("failure");
        QTest::addColumn<TelegramContent>("expected");
        // Every row that needs no pairing shares none, and every row that needs a pending pairing
        // shares pending.
        const std::optional<TelegramPairing> none;
        const auto pending = std::optional(pairing(QStringLiteral("pending")));
        // Together the rows fix the order of precedence. A linked connection gives connected even
        // when a pairing and a failure are present, or when the section is unconfigured. Next, a
        // shown pairing gives pairing even before any connection state loads. A configured section
        // gives notConnected whether or not there is a failure.
        QTest::addRow("linked") << std::optional(linkState(true, true)) << none << false
                                << TelegramContent::connected;
        QTest::addRow("linked wins over a pairing")
            << std::optional(linkState(true, true)) << pending << true << TelegramContent::connected;
        QTest::addRow("linked while not offered")
            << std::optional(linkState(false, true)) << none << false << TelegramContent::connected;
        QTest::addRow("a pairing") << std::optional(linkState(true, false)) << pending << false
                                   << TelegramContent::pairing;
        QTest::addRow("a pairing before any link state")
            << std::optional<TelegramConnection>() << pending << true << TelegramContent::pairing;
        QTest::addRow("offered, nothing linked")
            << std::optional(linkState(true, false)) << none << false << TelegramContent::notConnected;
        QTest::addRow("offered, an error shown")
            << std::optional(linkState(true, false)) << none << true << TelegramContent::notConnected;
        // With no connection state yet, the failure flag alone separates nothing from checking.
        QTest::addRow("nothing loaded, an error")
            << std::optional<TelegramConnection>() << none << true << TelegramContent::nothing;
        QTest::addRow("nothing loaded yet")
            << std::optional<TelegramConnection>() << none << false << TelegramContent::checking;
        // An unconfigured, unlinked section gives unavailable whether or not there is a failure.
        QTest::addRow("not offered") << std::optional(linkState(false, false)) << none << false
                                     << TelegramContent::unavailable;
        QTest::addRow("not offered, an error")
            << std::optional(linkState(false, false)) << none << true << TelegramContent::unavailable;
    }
    void content() {
        QFETCH(std::optional<TelegramConnection>, connection);
        QFETCH(std::optional<TelegramPairing>, shown);
        QFETCH(bool, failure);
        QFETCH(TelegramContent, expected);
        QCOMPARE(TelegramSectionContent::content(connection, shown, failure), expected);
    }

    void pairingContent_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("identity");
        QTest::addColumn<TelegramPairingContent>("expected");
        // States are matched exactly. Changing the case, adding a trailing space or passing an
        // empty string all give cancelled, as do expired-like unknown words such as rejected. A
        // pending state ignores the identity.
        QTest::addRow("pending") << QStringLiteral("pending") << false << TelegramPairingContent::pending;
        QTest::addRow("pending with an identity")
            << QStringLiteral("pending") << true << TelegramPairingContent::pending;
        // A claimed state needs an identity to reach approval; without one it stays at waiting.
        QTest::addRow("claimed, no identity")
            << QStringLiteral("claimed") << false << TelegramPairingContent::waiting;
        QTest::addRow("claimed") << QStringLiteral("claimed") << true << TelegramPairingContent::approval;
        QTest::addRow("expired") << QStringLiteral("expired") << false << TelegramPairingContent::expired;
        QTest::addRow("rejected") << QStringLiteral("rejected") << true << TelegramPairingContent::cancelled;
        QTest::addRow("upper case") << QStringLiteral("Pending") << false
                                    << TelegramPairingContent::cancelled;
        QTest::addRow("padded") << QStringLiteral("claimed ") << true << TelegramPairingContent::cancelled;
        QTest::addRow("empty") << QString() << false << TelegramPairingContent::cancelled;
    }
    void pairingContent() {
        QFETCH(QString, state);
        QFETCH(bool, identity);
        QFETCH(TelegramPairingContent, expected);
        QCOMPARE(TelegramSectionContent::pairingContent(pairing(state, identity)), expected);
    }

    void accountLine() {
        // The display name and @username are joined by a middle dot. With no username, only the
        // name is shown.
        QCOMPARE(TelegramSectionContent::accountLine(ada()), QStringLiteral("Ada Byron \u00b7 @ada_b"));
        QCOMPARE(TelegramSectionContent::accountLine(ada(std::nullopt)), QStringLiteral("Ada Byron"));
    }

    void poll() {
        // The true argument selects the short 2.0 pause, and false selects 30.0.
        QCOMPARE(TelegramSectionContent::pollPause(true), 2.0);
        QCOMPARE(TelegramSectionContent::pollPause(false), 30.0);
        // Of the four input combinations, only (true, false) hides the failure.
        QVERIFY(TelegramSectionContent::pollShowsFailure(false, false));
        QVERIFY(TelegramSectionContent::pollShowsFailure(true, true));
        QVERIFY(TelegramSectionContent::pollShowsFailure(false, true));
        QVERIFY(!TelegramSectionContent::pollShowsFailure(true, false));
    }
};

// Runs without a GUI. The moc include is needed because the Q_OBJECT class is defined in this
// .cpp.
QTEST_GUILESS_MAIN(TelegramSectionContentTest)
#include "tst_TelegramSectionContent.moc"
