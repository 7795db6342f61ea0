/*
 * Tests `VeltruneLinks` in four parts. The fixed addresses are built from the build-time origins
 * and `ProductSite`. `pairing` builds the pairing link from a claim and an API origin. `parse`
 * sorts pasted text into email verification with a token, a pairing link, or unknown.
 * `providerInstall` gives each provider's install page. A local `toString` lets `QCOMPARE` print
 * `Incoming` values when they differ.
 */
#include "hosted/client/HostedError.h"
#include "hosted/client/ProductSite.h"
#include "hosted/local/VeltruneLinks.h"

#include <QtTest>

using namespace veltrune;
using VeltruneLinks::Incoming;

// Lets `Incoming` be used as a QTest column type.
Q_DECLARE_METATYPE(veltrune::VeltruneLinks::Incoming)

namespace veltrune::VeltruneLinks {
// Found by QTest through the type's namespace to print a value when a comparison fails; QTest
// frees the returned `qstrdup` copy. Verify-email values show their token; every other value shows
// only its kind.
char* toString(const Incoming& incoming) {
    if (const auto token = incoming.token()) {
        return qstrdup(("verifyEmail(" + token->toUtf8() + ")").constData());
    }
    return qstrdup(incoming.is<Incoming::Pairing>() ? "pairing" : "unknown");
}
} // namespace veltrune::VeltruneLinks

namespace {

QString repeated(const QString& piece, int count) { return piece.repeated(count); }

// 40 ASCII letters.
const QString token40 = repeated(QStringLiteral("abcdefghij"), 4);

// Appends a path to the product site's origin, so the expected addresses follow whatever origin
// the build sets.
QString site(const char* rest) { return ProductSite::origin() + QString::fromUtf8(rest); }

} // namespace

class VeltruneLinksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void constants_data() {
        QTest::addColumn<QUrl>("link");
        QTest::addColumn<QString>("expected");
        // Both origins come from compile-time macros, so this row checks that the links use
        // exactly the configured text.
        QTest::addRow("api origin") << VeltruneLinks::apiOrigin() << QStringLiteral(VELTRUNE_API_ORIGIN);
        QTest::addRow("web app") << VeltruneLinks::webApp() << QStringLiteral(VELTRUNE_WEB_APP_ORIGIN);
        QTest::addRow("download") << VeltruneLinks::download() << site("/download");
        QTest::addRow("download iPhone") << VeltruneLinks::downloadIPhone() << site("/download#iphone");
        QTest::addRow("download Android") << VeltruneLinks::downloadAndroid() << site("/download#android");
        QTest::addRow("terms") << VeltruneLinks::terms() << site("/terms");
        QTest::addRow("privacy") << VeltruneLinks::privacy() << site("/privacy");
        QTest::addRow("linux install") << VeltruneLinks::linuxInstall() << site("/docs/linux");
        QTest::addRow("energy settings") << VeltruneLinks::energySettings()
                                         << QStringLiteral("x-apple.systempreferences:com.apple.Battery-Settings.extension");
    }
    void constants() {
        QFETCH(QUrl, link);
        QFETCH(QString, expected);
        QVERIFY(link.isValid());
        // `FullyEncoded` gives the exact encoded text, so any normalisation by `QUrl` would show
        // up as a mismatch.
        QCOMPARE(link.toString(QUrl::FullyEncoded), expected);
    }

    void originsAreHttpsWithoutPath() {
        for (const QUrl& origin : {VeltruneLinks::apiOrigin(), VeltruneLinks::webApp()}) {
            QCOMPARE(origin.scheme(), QStringLiteral("https"));
            QVERIFY(!origin.host().isEmpty());
            QVERIFY(origin.path().isEmpty());
        }
    }

    void agentMissingAdviceNamesTheDownloadPage() {
        // The body of the agent-missing error, shown for "this Mac", must contain the download
        // page's address in the form a person would type it.
        const ErrorCopy copy = HostedError::agentMissing().copy(QStringLiteral("this Mac"));
        QVERIFY(copy.body);
        QVERIFY2(copy.body->contains(ProductSite::typedAddress(VeltruneLinks::download())), qPrintable(*copy.body));
    }

    void pairing_data() {
        // A fixed origin is used here instead of `apiOrigin()`, so the expected text does not
        // depend on the build.
        const QUrl api(QStringLiteral("https://api.veltrune.com"));
        QTest::addColumn<QString>("claim");
        QTest::addColumn<QUrl>("origin");
        QTest::addColumn<QString>("expected");
        QTest::addRow("plain") << QStringLiteral("abc123") << api
                               << QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=abc123");
        // A space becomes `%20` and `+` becomes `%2B`.
        QTest::addRow("space and plus") << QStringLiteral("a b+c") << api
                                        << QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=a%20b%2Bc");
        // Unreserved marks, accented letters and combining marks pass through unescaped.
        QTest::addRow("unreserved kept") << QStringLiteral("x-y.z_w~") << api
                                         << QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=x-y.z_w~");
        QTest::addRow("accented letter kept") << QStringLiteral("café") << api
                                              << QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=café");
        QTest::addRow("combining mark kept")
            << QStringLiteral("e\u0301") << api
            << QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=e\u0301");
        // Separators are escaped, so a claim cannot add query items or a fragment: "a&c=b#?/"
        // becomes `a%26c%3Db%23%3F%2F`.
        QTest::addRow("separators encoded")
            << QStringLiteral("a&c=b#?/") << api
            << QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=a%26c%3Db%23%3F%2F");
        QTest::addRow("emoji as UTF-8") << QStringLiteral("\U0001F600") << api
                                        << QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=%F0%9F%98%80");
        // The port colon in the origin is escaped as `%3A`, and the origin is written without a
        // trailing slash.
        QTest::addRow("origin with a port")
            << QStringLiteral("k") << QUrl(QStringLiteral("http://127.0.0.1:4000"))
            << QStringLiteral("veltrune://pair?v=2&s=http%3A%2F%2F127.0.0.1%3A4000&c=k");
        QTest::addRow("empty claim") << QString() << api
                                     << QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=");
        QTest::addRow("lone surrogate claim kept as it is")
            << QString(QChar(0xD800)) << api
            << QStringLiteral("veltrune://pair?v=2&s=https%3A%2F%2Fapi.veltrune.com&c=") + QChar(0xD800);
    }
    void pairing() {
        QFETCH(QString, claim);
        QFETCH(QUrl, origin);
        QFETCH(QString, expected);
        QCOMPARE(VeltruneLinks::pairing(claim, origin), expected);
    }

    void parse_data() {
        const Incoming verify = Incoming::verifyEmail(token40);
        const Incoming unknown = Incoming::unknown();
        const Incoming pairing = Incoming::pairing();
        QTest::addColumn<QString>("text");
        QTest::addColumn<Incoming>("expected");

        // These rows all give the verify result. Links may use the own scheme in host or path form
        // with a scheme of any case, or https on any host with `verify-email` as the last path
        // segment. Extra items, a fragment, surrounding white space, and a bare token are all
        // allowed.
        QTest::addRow("own scheme, host") << QStringLiteral("veltrune://verify-email?token=") + token40 << verify;
        QTest::addRow("trimmed") << QStringLiteral("  veltrune://verify-email?token=") + token40 + QStringLiteral(" \n")
                                 << verify;
        QTest::addRow("own scheme, path") << QStringLiteral("veltrune:verify-email?token=") + token40 << verify;
        QTest::addRow("upper-case scheme") << QStringLiteral("VELTRUNE://verify-email?token=") + token40 << verify;
        QTest::addRow("https on any host") << QStringLiteral("https://mail.example.org/verify-email?token=") + token40
                                           << verify;
        // For https the host is not examined, only the last path segment.
        QTest::addRow("other host not examined")
            << QStringLiteral("https://VERIFY-EMAIL.example/verify-email?token=") + token40 << verify;
        QTest::addRow("deeper path") << QStringLiteral("https://veltrune.com/account/verify-email?token=") + token40
                                     << verify;
        QTest::addRow("other items and a fragment")
            << QStringLiteral("veltrune://verify-email?utm=x&token=") + token40 + QStringLiteral("#top") << verify;
        QTest::addRow("bare token") << token40 << verify;
        QTest::addRow("bare token with a line break") << token40 + QStringLiteral("\r\n") << verify;
        // Escapes are decoded in the token value, the item name and the host before matching.
        QTest::addRow("encoded letters are decoded")
            << QStringLiteral("veltrune://verify-email?token=%61%62") + token40.mid(2) << verify;
        QTest::addRow("encoded item name") << QStringLiteral("veltrune://verify-email?t%6Fken=") + token40 << verify;
        QTest::addRow("encoded host") << QStringLiteral("veltrune://verify%2Demail?token=") + token40 << verify;

        // After decoding, the host, the path segment and the item name must match exactly and in
        // lower case; a trailing slash also breaks the match.
        QTest::addRow("capitalised host") << QStringLiteral("veltrune://VERIFY-EMAIL?token=") + token40 << unknown;
        QTest::addRow("capitalised path") << QStringLiteral("https://x.example/Verify-Email?token=") + token40 << unknown;
        QTest::addRow("trailing slash") << QStringLiteral("https://x.example/verify-email/?token=") + token40 << unknown;
        QTest::addRow("capitalised item name") << QStringLiteral("veltrune://verify-email?TOKEN=") + token40 << unknown;

        const QString link = QStringLiteral("veltrune://verify-email?token=");
        // A token must be 32 to 256 characters long, whether bare or in a link. 31 and 257
        // characters both give unknown.
        QTest::addRow("31 characters") << repeated(QStringLiteral("a"), 31) << unknown;
        QTest::addRow("32 characters") << repeated(QStringLiteral("a"), 32)
                                       << Incoming::verifyEmail(repeated(QStringLiteral("a"), 32));
        QTest::addRow("256 characters") << repeated(QStringLiteral("a"), 256)
                                        << Incoming::verifyEmail(repeated(QStringLiteral("a"), 256));
        QTest::addRow("257 characters") << repeated(QStringLiteral("a"), 257) << unknown;
        QTest::addRow("31 characters in a link") << link + repeated(QStringLiteral("b"), 31) << unknown;
        QTest::addRow("256 characters in a link") << link + repeated(QStringLiteral("b"), 256)
                                                  << Incoming::verifyEmail(repeated(QStringLiteral("b"), 256));
        QTest::addRow("257 characters in a link") << link + repeated(QStringLiteral("b"), 257) << unknown;
        // A letter and its combining mark count as one character. 32 pairs are accepted. 31 pairs
        // are too short even though they are 62 code units. 256 letters plus one decomposed letter
        // make 257 and are too long.
        QTest::addRow("32 characters with combining marks")
            << repeated(QStringLiteral("e\u0301"), 32) << Incoming::verifyEmail(repeated(QStringLiteral("e\u0301"), 32));
        QTest::addRow("31 characters with combining marks") << repeated(QStringLiteral("e\u0301"), 31) << unknown;
        QTest::addRow("257 characters, one of them decomposed")
            << repeated(QStringLiteral("a"), 256) + QStringLiteral("e\u0301") << unknown;

        // Token characters are limited to letters, marks, numbers and the unreserved marks `-_.~`.
        // Plus, slash, equals and space are rejected, both bare and after decoding.
        QTest::addRow("plus") << link + token40 + QStringLiteral("+") << unknown;
        QTest::addRow("slash") << link + token40 + QStringLiteral("/") << unknown;
        QTest::addRow("equals") << link + token40 + QStringLiteral("=") << unknown;
        QTest::addRow("encoded space") << link + token40 + QStringLiteral("%20") << unknown;
        QTest::addRow("encoded plus") << link + token40 + QStringLiteral("%2B") << unknown;
        QTest::addRow("bare token with a space") << token40 + QStringLiteral(" ") + token40 << unknown;
        QTest::addRow("bare token with a plus") << token40 + QStringLiteral("+") << unknown;
        QTest::addRow("bare token with an equals sign") << token40 + QStringLiteral("==") << unknown;
        QTest::addRow("unreserved marks pass") << token40 + QStringLiteral("-_.~")
                                               << Incoming::verifyEmail(token40 + QStringLiteral("-_.~"));
        QTest::addRow("accented letter, bare") << token40 + QStringLiteral("é")
                                               << Incoming::verifyEmail(token40 + QStringLiteral("é"));
        // The escape is decoded before the token is checked, so `%C3%A9` gives an accepted `é`.
        // `%FF` is not UTF-8 and `%G` is malformed, so both give unknown.
        QTest::addRow("accented letter, encoded in a link")
            << link + token40 + QStringLiteral("%C3%A9") << Incoming::verifyEmail(token40 + QStringLiteral("é"));
        QTest::addRow("encoding that is not UTF-8") << link + token40 + QStringLiteral("%FF") << unknown;
        QTest::addRow("malformed escape") << link + token40 + QStringLiteral("%G") << unknown;
        // An emoji is not a letter, mark or number, so the token is rejected.
        QTest::addRow("emoji") << token40 + QStringLiteral("\U0001F600") << unknown;

        // Only the first `token` item counts. A bad first token, or a first token without a value,
        // makes the link unknown even when a later one is good.
        QTest::addRow("first token wins") << link + token40 + QStringLiteral("&token=") + repeated(QStringLiteral("z"), 40)
                                          << verify;
        QTest::addRow("first token bad") << link + QStringLiteral("short&token=") + token40 << unknown;
        QTest::addRow("token without a value")
            << QStringLiteral("veltrune://verify-email?token&token=") + token40 << unknown;
        QTest::addRow("empty token") << QStringLiteral("veltrune://verify-email?token=") << unknown;
        QTest::addRow("no token") << QStringLiteral("veltrune://verify-email") << unknown;

        // On the own scheme, `pair` or `pairing` as host or path gives a pairing result whatever
        // the query holds, even a valid token. The match is case-sensitive, and https pair links
        // are not recognised.
        QTest::addRow("built pairing link")
            << VeltruneLinks::pairing(QStringLiteral("claim"), VeltruneLinks::apiOrigin()) << pairing;
        QTest::addRow("host pairing") << QStringLiteral("veltrune://pairing") << pairing;
        QTest::addRow("pair as path") << QStringLiteral("veltrune:pair?v=9") << pairing;
        QTest::addRow("pair link with a token") << QStringLiteral("veltrune://pair?token=") + token40 << pairing;
        QTest::addRow("capitalised pair") << QStringLiteral("veltrune://Pair?v=2") << unknown;
        QTest::addRow("https pair") << QStringLiteral("https://veltrune.com/pair?v=2") << unknown;

        // Text with another scheme is not treated as a bare token, nor is text whose scheme is
        // invalid.
        QTest::addRow("other scheme with a token after the colon") << QStringLiteral("mailto:") + token40 << unknown;
        QTest::addRow("bad scheme") << QStringLiteral("ve ltrune://verify-email?token=") + token40 << unknown;
        QTest::addRow("empty") << QString() << unknown;
        QTest::addRow("white space only") << QStringLiteral(" \t\n") << unknown;
        // A sentence contains spaces, so it cannot pass as a bare token.
        QTest::addRow("sentence") << QStringLiteral("please confirm my e-mail") << unknown;
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(Incoming, expected);
        QCOMPARE(VeltruneLinks::parse(text), expected);
    }

    void incomingEquality() {
        QCOMPARE(Incoming::verifyEmail(QStringLiteral("a")), Incoming::verifyEmail(QStringLiteral("a")));
        QVERIFY(Incoming::verifyEmail(QStringLiteral("a")) != Incoming::verifyEmail(QStringLiteral("b")));
        QVERIFY(Incoming::pairing() != Incoming::unknown());
        // A default-constructed `Incoming` equals unknown, and only verify-email values carry a
        // token.
        QCOMPARE(Incoming(), Incoming::unknown());
        QCOMPARE(Incoming::pairing().token(), std::optional<QString>());
    }

    void providerInstall_data() {
        QTest::addColumn<QString>("providerId");
        QTest::addColumn<QString>("expected");
        // Listed provider ids map to fixed external install pages.
        QTest::addRow("claude") << QStringLiteral("claude")
                                << QStringLiteral("https://docs.anthropic.com/en/docs/claude-code/setup");
        QTest::addRow("claude-desktop") << QStringLiteral("claude-desktop") << QStringLiteral("https://claude.ai/download");
        QTest::addRow("codex") << QStringLiteral("codex") << QStringLiteral("https://github.com/openai/codex");
        QTest::addRow("cursor") << QStringLiteral("cursor") << QStringLiteral("https://cursor.com/cli");
        QTest::addRow("gemini") << QStringLiteral("gemini") << QStringLiteral("https://github.com/google-gemini/gemini-cli");
        QTest::addRow("opencode") << QStringLiteral("opencode") << QStringLiteral("https://opencode.ai");
        // The id is written "muse%2Dcli"; QUrl normalises the escape of an unreserved character,
        // which names the same address.
        QTest::addRow("unknown id") << QStringLiteral("muse-cli") << site("/docs/providers#muse-cli");
        // Any other id falls back to the product's provider docs, with the id, case kept, as the
        // fragment.
        QTest::addRow("case matters") << QStringLiteral("Codex") << site("/docs/providers#Codex");
        // The fragment is escaped like `LinkText::percentEncoded` with the letter, mark or number
        // rule: separators and the space become escapes, and non-ASCII letters become their UTF-8
        // escapes in fully encoded form.
        QTest::addRow("separators encoded") << QStringLiteral("a b/c#d") << site("/docs/providers#a%20b%2Fc%23d");
        QTest::addRow("letters outside ASCII") << QStringLiteral("café") << site("/docs/providers#caf%C3%A9");
        QTest::addRow("empty id") << QString() << site("/docs/providers#");
        // An id that cannot be encoded, such as a lone surrogate, falls back to the fragment
        // "providers".
        QTest::addRow("lone surrogate") << QString(QChar(0xDC00)) << site("/docs/providers#providers");
    }
    void providerInstall() {
        QFETCH(QString, providerId);
        QFETCH(QString, expected);
        const QUrl link = VeltruneLinks::providerInstall(providerId);
        QVERIFY(link.isValid());
        // The comparison uses the fully encoded text, so escapes that `QUrl` normalises are
        // compared in their normalised form.
        QCOMPARE(link.toString(QUrl::FullyEncoded), expected);
    }
};

QTEST_GUILESS_MAIN(VeltruneLinksTest)
#include "tst_VeltruneLinks.moc"
