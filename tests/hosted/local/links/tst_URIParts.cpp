/*
 * Tests `URIParts::split`, which breaks link text into scheme, authority, path, query and
 * fragment, or gives nothing when the text is not a well-formed URI reference. `std::optional`
 * keeps an absent part apart from a present but empty one. The later tests cover `host()` and
 * `queryItems()` on a split result. They also cover `LinkText`'s percent decoding, which insists
 * on valid UTF-8, and its percent encoding, which keeps only the characters a predicate accepts.
 */
#include "hosted/local/LinkText.h"
#include "hosted/local/URIParts.h"

#include <QtTest>

using namespace veltrune;

Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// Wraps a UTF-8 literal as a present value; `none` stands for an absent part.
std::optional<QString> text(const char* literal) { return QString::fromUtf8(literal); }
const std::optional<QString> none;
} // namespace

class URIPartsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void split_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("isLink");
        QTest::addColumn<std::optional<QString>>("scheme");
        QTest::addColumn<std::optional<QString>>("authority");
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<QString>>("query");
        QTest::addColumn<std::optional<QString>>("fragment");
        // The authority keeps user info and port exactly as written, and the query ends at `#`.
        QTest::addRow("full") << QStringLiteral("https://u@Host.Example:8443/a/b?x=1&y#frag") << true << text("https")
                              << text("u@Host.Example:8443") << QStringLiteral("/a/b") << text("x=1&y") << text("frag");
        // Case is kept in both the scheme and the host. With an authority and nothing after it but
        // a query, the path is empty.
        QTest::addRow("case kept") << QStringLiteral("VELTRUNE://VERIFY-EMAIL?token=a") << true << text("VELTRUNE")
                                   << text("VERIFY-EMAIL") << QString() << text("token=a") << none;
        // Without `//` there is no authority, and everything up to `?` is the path.
        QTest::addRow("no slashes") << QStringLiteral("veltrune:verify-email?token=a") << true << text("veltrune") << none
                                    << QStringLiteral("verify-email") << text("token=a") << none;
        // The first colon comes after a slash, so "abc/def" is not a scheme and the whole text is
        // a relative path.
        QTest::addRow("relative") << QStringLiteral("abc/def:g") << true << none << none << QStringLiteral("abc/def:g")
                                  << none << none;
        // `a:?#` gives a query and a fragment that are present but empty, unlike the absent ones
        // above.
        QTest::addRow("empty query and fragment") << QStringLiteral("a:?#") << true << text("a") << none << QString()
                                                  << text("") << text("");
        // Once `#` is seen, everything after it belongs to the fragment, including `?`.
        QTest::addRow("question mark in fragment") << QStringLiteral("a:b#c?d") << true << text("a") << none
                                                   << QStringLiteral("b") << none << text("c?d");
        // A scheme must start with a letter and contain no spaces. Every `%` must be followed by
        // two hex digits, in any part of the link. For these rows the remaining columns are never
        // read.
        QTest::addRow("scheme with a digit first") << QStringLiteral("1a:b") << false << none << none << QString() << none
                                                   << none;
        QTest::addRow("scheme with a space") << QStringLiteral("a b:c") << false << none << none << QString() << none
                                             << none;
        QTest::addRow("half escape") << QStringLiteral("https://h/%4") << false << none << none << QString() << none
                                     << none;
        QTest::addRow("escape with a non-hex digit") << QStringLiteral("https://h/?token=%G1") << false << none << none
                                                     << QString() << none << none;
    }
    void split() {
        QFETCH(QString, link);
        QFETCH(bool, isLink);
        const std::optional<URIParts> parts = URIParts::split(link);
        QCOMPARE(parts.has_value(), isLink);
        // Rows whose split fails stop here, so their other columns are never fetched.
        if (!parts) {
            return;
        }
        QFETCH(std::optional<QString>, scheme);
        QFETCH(std::optional<QString>, authority);
        QFETCH(QString, path);
        QFETCH(std::optional<QString>, query);
        QFETCH(std::optional<QString>, fragment);
        QCOMPARE(parts->scheme, scheme);
        QCOMPARE(parts->authority, authority);
        QCOMPARE(parts->path, path);
        QCOMPARE(parts->query, query);
        QCOMPARE(parts->fragment, fragment);
    }

    void host_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<std::optional<QString>>("host");
        // A link without an authority has an empty host, not an absent one.
        QTest::addRow("no authority") << QStringLiteral("veltrune:pair") << text("");
        QTest::addRow("plain") << QStringLiteral("veltrune://Pair?v=2") << text("Pair");
        // The host drops user info and port, and an IP literal keeps its brackets. The host is
        // percent-decoded, so `%2D` becomes `-`. A host that decodes to bytes that are not UTF-8
        // gives no host.
        QTest::addRow("user and port") << QStringLiteral("https://me:pw@example.com:80/") << text("example.com");
        QTest::addRow("ip literal") << QStringLiteral("http://[::1]:4793/") << text("[::1]");
        QTest::addRow("encoded") << QStringLiteral("veltrune://verify%2Demail") << text("verify-email");
        QTest::addRow("not UTF-8") << QStringLiteral("veltrune://%FF") << none;
    }
    void host() {
        QFETCH(QString, link);
        QFETCH(std::optional<QString>, host);
        // Every row's link splits, so the result of `split` is dereferenced directly.
        QCOMPARE(URIParts::split(link)->host(), host);
    }

    void queryItems() {
        // Items are split on `&`, and each item at its first `=`. "token" without `=` has no
        // value, "=c" has an empty name, and "d=" has a present empty value. Values stay
        // percent-encoded, as "a%20b" shows.
        const auto items = URIParts::split(QStringLiteral("x:?token&token=a%20b&=c&d="))->queryItems();
        QCOMPARE(items.size(), std::size_t(4));
        QCOMPARE(items[0].first, QStringLiteral("token"));
        QCOMPARE(items[0].second, none);
        QCOMPARE(items[1].second, text("a%20b"));
        QCOMPARE(items[2].first, QString());
        QCOMPARE(items[3].second, text(""));
    }

    void percentDecoded_data() {
        QTest::addColumn<QString>("encoded");
        QTest::addColumn<std::optional<QString>>("decoded");
        QTest::addRow("plain") << QStringLiteral("abc") << text("abc");
        // `+` is left as it is, not turned into a space.
        QTest::addRow("plus stays") << QStringLiteral("a+b") << text("a+b");
        QTest::addRow("space") << QStringLiteral("a%20b") << text("a b");
        QTest::addRow("two-byte") << QStringLiteral("caf%C3%A9") << text("café");
        QTest::addRow("lower-case hex") << QStringLiteral("caf%c3%a9") << text("café");
        // A leading byte-order mark is decoded and kept, not stripped.
        QTest::addRow("byte-order mark kept") << QStringLiteral("%EF%BB%BFa")
                                              << std::optional<QString>(QChar(0xFEFF) + QStringLiteral("a"));
        // Decoding gives nothing when the bytes are not valid UTF-8 (a cut two-byte sequence or a
        // lone continuation byte) or when a `%` has no digits after it.
        QTest::addRow("cut sequence") << QStringLiteral("caf%C3") << none;
        QTest::addRow("lone continuation") << QStringLiteral("%A9") << none;
        QTest::addRow("trailing percent") << QStringLiteral("a%") << none;
    }
    void percentDecoded() {
        QFETCH(QString, encoded);
        QFETCH(std::optional<QString>, decoded);
        QCOMPARE(LinkText::percentDecoded(encoded), decoded);
    }

    void percentEncodedKeepsOnlyWhatIsAllowed() {
        // Characters the predicate accepts stay as they are; every other character is written as
        // the percent-escaped bytes of its UTF-8 form. So `-` becomes `%2D` and the space becomes
        // `%20`, while the accepted `é` is kept.
        QCOMPARE(LinkText::percentEncoded(QStringLiteral("muse-cli"), LinkText::isLetterMarkOrNumber), text("muse%2Dcli"));
        QCOMPARE(LinkText::percentEncoded(QStringLiteral("café 1"), LinkText::isLetterMarkOrNumber), text("café%201"));
    }

    void percentEncodedRefusesLoneSurrogates() {
        const QString lone(QChar(0xD800));
        // A lone surrogate has no UTF-8 form, so encoding gives nothing. A proper surrogate pair
        // is encoded as its four UTF-8 bytes, because the emoji is not a letter, mark or number.
        QCOMPARE(LinkText::percentEncoded(lone, LinkText::isLetterMarkOrNumber), none);
        QCOMPARE(LinkText::percentEncoded(QStringLiteral("\U0001F600a"), LinkText::isLetterMarkOrNumber),
                 text("%F0%9F%98%80a"));
    }
};

QTEST_GUILESS_MAIN(URIPartsTest)
#include "tst_URIParts.moc"
