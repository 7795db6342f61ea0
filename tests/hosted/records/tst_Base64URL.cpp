/*
 * Checks Base64URL in both directions. encode must emit the URL-safe alphabet without padding.
 * decode also accepts the standard alphabet and full or partial padding, but returns nullopt for
 * malformed text. roundTrips ties the two directions together over inputs of every length up to
 * 256 bytes.
 */
#include "hosted/records/Base64URL.h"

#include <QtTest>

using namespace veltrune;

class Base64URLTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodes_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addRow("empty") << QByteArray() << QString();
        // 00 0f bf regroups into the six-bit values 0, 0, 62, 63, giving "AA-_"; the last byte f0
        // splits into 111100 and 00 filled to 000000, giving "8A", with no "=" appended.
        QTest::addRow("URL-safe alphabet, no padding")
            << QByteArray::fromHex("000fbff0") << QStringLiteral("AA-_8A");
        QTest::addRow("one byte") << QByteArray("f") << QStringLiteral("Zg");
        QTest::addRow("two bytes") << QByteArray("fo") << QStringLiteral("Zm8");
        QTest::addRow("three bytes") << QByteArray("foo") << QStringLiteral("Zm9v");
        QTest::addRow("all high bits") << QByteArray::fromHex("fbffff") << QStringLiteral("-___");
    }
    void encodes() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Base64URL::encode(bytes), text);
    }

    void decodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("unpadded") << QStringLiteral("AA-_8A") << QByteArray::fromHex("000fbff0");
        QTest::addRow("padded") << QStringLiteral("AA-_8A==") << QByteArray::fromHex("000fbff0");
        QTest::addRow("standard alphabet") << QStringLiteral("AA+/8A==") << QByteArray::fromHex("000fbff0");
        QTest::addRow("standard alphabet unpadded")
            << QStringLiteral("AA+/8A") << QByteArray::fromHex("000fbff0");
        // A lone "=" after a two-character final group is accepted just as "==" or no padding is.
        QTest::addRow("one padding of two restored")
            << QStringLiteral("AA-_8A=") << QByteArray::fromHex("000fbff0");
        QTest::addRow("empty") << QString() << QByteArray("");
        QTest::addRow("two characters") << QStringLiteral("Zg") << QByteArray("f");
        QTest::addRow("three characters") << QStringLiteral("Zm8") << QByteArray("fo");
    }
    void decodes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        const std::optional<QByteArray> decoded = Base64URL::decode(text);
        QVERIFY(decoded.has_value());
        QCOMPARE(*decoded, bytes);
    }

    void rejects_data() {
        QTest::addColumn<QString>("text");
        // A length of 1 modulo 4 can come from no byte count, so one and five characters both
        // fail.
        QTest::addRow("one character") << QStringLiteral("A");
        QTest::addRow("five characters") << QStringLiteral("AAAAA");
        // Whitespace and line breaks are not skipped; any of them, even at the very end, makes the
        // text invalid.
        QTest::addRow("space") << QStringLiteral("AA _8A");
        QTest::addRow("line break") << QStringLiteral("AA-_\n8A");
        QTest::addRow("trailing line break") << QStringLiteral("Zm9v\n");
        QTest::addRow("padding inside") << QStringLiteral("AA=A");
        QTest::addRow("one character padded") << QStringLiteral("A=");
        // Padding is accepted only where a final group is short; after a complete four-character
        // group, in the middle or beyond two characters it fails.
        QTest::addRow("padding after a full group") << QStringLiteral("Zm9v=");
        QTest::addRow("padding then more") << QStringLiteral("AA==AA==");
        QTest::addRow("too much padding") << QStringLiteral("Zm9v====");
        QTest::addRow("only padding") << QStringLiteral("====");
        QTest::addRow("outside the alphabet") << QStringLiteral("Zm9*");
        QTest::addRow("non-ASCII") << QStringLiteral(u"Zm9\u00e9");
        // U+0141 must not pass for its low byte, "A".
        QTest::addRow("beyond Latin-1") << QStringLiteral(u"Zm9\u0141");
    }
    void rejects() {
        QFETCH(QString, text);
        QCOMPARE(Base64URL::decode(text), std::nullopt);
    }

    void roundTrips() {
        QByteArray bytes;
        // Each pass appends the next byte value, so inputs run from 1 to 256 bytes and hit all
        // three length remainders; every encoding must avoid "=", "+" and "/" and decode back
        // exactly.
        for (int value = 0; value < 256; ++value) {
            bytes.append(static_cast<char>(value));
            const QString text = Base64URL::encode(bytes);
            QVERIFY(!text.contains(u'=') && !text.contains(u'+') && !text.contains(u'/'));
            QCOMPARE(Base64URL::decode(text), std::optional<QByteArray>(bytes));
        }
    }
};

QTEST_GUILESS_MAIN(Base64URLTest)
#include "tst_Base64URL.moc"
