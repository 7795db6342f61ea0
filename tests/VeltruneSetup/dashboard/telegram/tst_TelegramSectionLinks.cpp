/*
 * Tests the validation of Telegram bot usernames and the builders that turn a username, or a
 * pairing URL received as a string, into a QUrl. In botUsername, isBotUsername and botLink are
 * checked against the same expectation, so a link must exist exactly when the name is accepted.
 * The pairingLink rows list the few accepted URL shapes, then many near-misses that must each
 * produce no link.
 */
#include "VeltruneSetup/dashboard/TelegramSectionLinks.h"

#include <QtTest>

using namespace veltrune;

// This declaration is needed so the pairingLink table can carry an absent URL as a column value.
Q_DECLARE_METATYPE(std::optional<QString>)

class TelegramSectionLinksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void botUsername_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        // The accepted names are 5 to 32 characters of ASCII letters, digits and underscores. Both
        // length bounds are tested on either side, for example 4 and 33 characters. A leading @, a
        // hyphen, a space, path or host punctuation, a query, a non-ASCII letter or full-width
        // letters are all rejected.
        QTest::addRow("plain") << QStringLiteral("veltrune_bot") << true;
        QTest::addRow("five characters") << QStringLiteral("a_b_c") << true;
        QTest::addRow("thirty-two characters") << QString(32, QLatin1Char('b')) << true;
        QTest::addRow("digits and capitals") << QStringLiteral("Veltrune2Bot") << true;
        QTest::addRow("four characters") << QStringLiteral("abcd") << false;
        QTest::addRow("thirty-three characters") << QString(33, QLatin1Char('b')) << false;
        QTest::addRow("empty") << QString() << false;
        QTest::addRow("leading at sign") << QStringLiteral("@veltrune_bot") << false;
        QTest::addRow("slash") << QStringLiteral("evil/../bot") << false;
        QTest::addRow("host") << QStringLiteral("evil.example") << false;
        QTest::addRow("hyphen") << QStringLiteral("veltrune-bot") << false;
        QTest::addRow("space") << QStringLiteral("veltrune bot") << false;
        QTest::addRow("query") << QStringLiteral("bot_1?start=x") << false;
        QTest::addRow("non-ASCII letter") << QStringLiteral("velt\u00fcne_bot") << false;
        QTest::addRow("full-width letters") << QStringLiteral("\uff56\uff45\uff4c\uff54\uff52") << false;
    }
    void botUsername() {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        QCOMPARE(TelegramSectionLinks::isBotUsername(name), accepted);
        const auto link = TelegramSectionLinks::botLink(name);
        QCOMPARE(link.has_value(), accepted);
        if (link) {
            QCOMPARE(link->toString(), QStringLiteral("https://t.me/") + name);
        }
    }

    // An absent name yields no link rather than an error.
    void botLinkWithoutAName() { QCOMPARE(TelegramSectionLinks::botLink(std::nullopt), std::nullopt); }

    // The second argument replaces the host while keeping the https scheme and the bare-name path.
    void botLinkOnAnotherHost() {
        QCOMPARE(TelegramSectionLinks::botLink(QStringLiteral("veltrune_bot"), QStringLiteral("tg.example")),
                 std::optional(QUrl(QStringLiteral("https://tg.example/veltrune_bot"))));
    }

    void pairingLink_data() {
        QTest::addColumn<std::optional<QString>>("url");
        QTest::addColumn<QString>("expected");
        // Only an https URL on t.me with a single path segment and an optional query is accepted.
        // The expected string is the output after normalisation.
        QTest::addRow("bot with a start parameter")
            << std::optional(QStringLiteral("https://t.me/veltrune_bot?start=p_3f2a"))
            << "https://t.me/veltrune_bot?start=p_3f2a";
        QTest::addRow("bot alone") << std::optional(QStringLiteral("https://t.me/veltrune_bot"))
                                   << "https://t.me/veltrune_bot";
        // The host is accepted case-insensitively and comes back lowercased.
        QTest::addRow("host in capitals")
            << std::optional(QStringLiteral("https://T.ME/veltrune_bot")) << "https://t.me/veltrune_bot";
        QTest::addRow("absent") << std::optional<QString>() << QString();
        QTest::addRow("not a URL") << std::optional(QStringLiteral("not a link")) << QString();
        QTest::addRow("empty") << std::optional(QString()) << QString();
        QTest::addRow("http") << std::optional(QStringLiteral("http://t.me/veltrune_bot")) << QString();
        QTest::addRow("tg scheme") << std::optional(QStringLiteral("tg://resolve?domain=veltrune_bot"))
                                   << QString();
        QTest::addRow("file") << std::optional(QStringLiteral("file:///etc/passwd")) << QString();
        QTest::addRow("javascript") << std::optional(QStringLiteral("javascript:alert(1)")) << QString();
        // A suffix look-alike host, or a t.me that appears only inside the user info, is rejected.
        // Any user info, port or fragment also causes rejection, even when the host is t.me.
        QTest::addRow("another host")
            << std::optional(QStringLiteral("https://evil.example/veltrune_bot")) << QString();
        QTest::addRow("look-alike host")
            << std::optional(QStringLiteral("https://t.me.evil.example/veltrune_bot")) << QString();
        QTest::addRow("user info") << std::optional(QStringLiteral("https://t.me@evil.example/veltrune_bot"))
                                   << QString();
        QTest::addRow("user info on the host")
            << std::optional(QStringLiteral("https://x@t.me/veltrune_bot")) << QString();
        QTest::addRow("port") << std::optional(QStringLiteral("https://t.me:8443/veltrune_bot")) << QString();
        QTest::addRow("fragment") << std::optional(QStringLiteral("https://t.me/veltrune_bot#x"))
                                  << QString();
        QTest::addRow("no path") << std::optional(QStringLiteral("https://t.me")) << QString();
        QTest::addRow("deeper path") << std::optional(QStringLiteral("https://t.me/veltrune_bot/x"))
                                     << QString();
        QTest::addRow("climbing path")
            << std::optional(QStringLiteral("https://t.me/../veltrune_bot")) << QString();
        // A percent-encoded slash does not hide a second path segment.
        QTest::addRow("encoded slash")
            << std::optional(QStringLiteral("https://t.me/a%2Fveltrune_bot")) << QString();
        // The name bot is three characters long, below the minimum of five that the botUsername
        // rows enforce, and the link is rejected.
        QTest::addRow("short name") << std::optional(QStringLiteral("https://t.me/bot")) << QString();
        QTest::addRow("space") << std::optional(QStringLiteral("https://t.me/veltrune bot")) << QString();
        QTest::addRow("relative") << std::optional(QStringLiteral("/veltrune_bot")) << QString();
    }
    void pairingLink() {
        QFETCH(std::optional<QString>, url);
        QFETCH(QString, expected);
        const auto link = TelegramSectionLinks::pairingLink(url);
        // An empty string stands for no link. FullyEncoded makes the comparison run against the
        // encoded form.
        QCOMPARE(link ? link->toString(QUrl::FullyEncoded) : QString(), expected);
    }
};

// The moc include is needed because the Q_OBJECT class lives in this .cpp.
QTEST_GUILESS_MAIN(TelegramSectionLinksTest)
#include "tst_TelegramSectionLinks.moc"
