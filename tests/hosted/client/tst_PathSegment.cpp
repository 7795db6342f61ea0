/*
 * Tests the function that turns an identifier into a single URL path segment. The first table pins
 * the exact encoding: unreserved characters stay, delimiters such as slash, question mark, hash,
 * plus, space, backslash, semicolon and colon are percent-encoded, and non-ASCII text becomes its
 * UTF-8 bytes. The second table builds a strict request URL and checks that the segment reaches
 * neither the query nor the fragment, survives path normalisation and does not split. Empty, dot
 * and dot-dot identifiers must throw a DecodingError.
 */
#include "hosted/client/PathSegment.h"
#include "hosted/json/JSONDecoding.h"

#include <QUrl>
#include <QtTest>

using namespace veltrune;

class PathSegmentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodesOneSegment_data() {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QString>("segment");
        QTest::addRow("plain id") << QStringLiteral("mac_7Q2c-x.y~z") << QStringLiteral("mac_7Q2c-x.y~z");
        QTest::addRow("slash") << QStringLiteral("a/b") << QStringLiteral("a%2Fb");
        QTest::addRow("parent climb") << QStringLiteral("../../account") << QStringLiteral("..%2F..%2Faccount");
        QTest::addRow("query") << QStringLiteral("a?admin=1") << QStringLiteral("a%3Fadmin%3D1");
        QTest::addRow("fragment") << QStringLiteral("a#b") << QStringLiteral("a%23b");
        // The percent sign becomes %25, so the input's own %2F stays literal text rather than
        // turning into a slash.
        QTest::addRow("percent") << QStringLiteral("100%2F") << QStringLiteral("100%252F");
        QTest::addRow("non-ASCII") << QStringLiteral(u"Mäc-日本") << QStringLiteral("M%C3%A4c-%E6%97%A5%E6%9C%AC");
        QTest::addRow("emoji") << QStringLiteral(u"💻") << QStringLiteral("%F0%9F%92%BB");
        QTest::addRow("space and plus") << QStringLiteral("a b+c") << QStringLiteral("a%20b%2Bc");
        QTest::addRow("backslash") << QStringLiteral("a\\..\\b") << QStringLiteral("a%5C..%5Cb");
        QTest::addRow("semicolon and colon") << QStringLiteral("a;b:c") << QStringLiteral("a%3Bb%3Ac");
        // Only a segment of exactly one or two dots has special meaning, so three dots pass
        // unchanged.
        QTest::addRow("three dots are literal") << QStringLiteral("...") << QStringLiteral("...");
    }
    void encodesOneSegment() {
        QFETCH(QString, identifier);
        QFETCH(QString, segment);
        QCOMPARE(pathSegment(identifier), segment);
    }

    // The segment survives the URL the transport builds: the path keeps its shape and the
    // identifier comes back whole when the segment is decoded.
    void staysOneSegmentInARequestURL_data() {
        QTest::addColumn<QString>("identifier");
        for (const char* id : {"a/b", "..%2F", "?x#y", "%", "../..", "Mäc", "a b"}) {
            QTest::addRow("%s", id) << QString::fromUtf8(id);
        }
    }
    void staysOneSegmentInARequestURL() {
        QFETCH(QString, identifier);
        const QString path = QStringLiteral("/v1/machines/") + pathSegment(identifier) + QStringLiteral("/telemetry");
        const QUrl url(QStringLiteral("https://api.example.com") + path, QUrl::StrictMode);
        QVERIFY(url.isValid());
        QCOMPARE(url.query(), QString());
        QCOMPARE(url.fragment(), QString());
        const QString encoded = url.path(QUrl::FullyEncoded);
        // Normalising dot segments must leave the path as it was; a segment read as . or .. would
        // change it.
        QCOMPARE(url.adjusted(QUrl::NormalizePathSegments).path(QUrl::FullyEncoded), encoded);
        const QStringList segments = encoded.split(QLatin1Char('/'));
        // Five parts are the leading empty string, v1, machines, the segment and telemetry; there
        // are five only if the segment held no slash.
        QCOMPARE(segments.size(), 5);
        QCOMPARE(segments[3], pathSegment(identifier));
        QCOMPARE(QUrl::fromPercentEncoding(segments[3].toUtf8()), identifier);
    }

    // "%2E" is the same as "." to URL parsers (QUrl decodes it), so no encoding keeps these
    // one literal segment.
    void refusesIdentifiersThatAreNotASegment_data() {
        QTest::addColumn<QString>("identifier");
        QTest::addRow("empty") << QString();
        QTest::addRow("dot") << QStringLiteral(".");
        QTest::addRow("dot dot") << QStringLiteral("..");
    }
    void refusesIdentifiersThatAreNotASegment() {
        QFETCH(QString, identifier);
        QVERIFY_THROWS_EXCEPTION(DecodingError, pathSegment(identifier));
    }
};

QTEST_GUILESS_MAIN(PathSegmentTest)
#include "tst_PathSegment.moc"
