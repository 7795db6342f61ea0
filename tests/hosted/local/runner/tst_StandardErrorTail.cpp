/*
 * Checks standardErrorTail, which turns raw standard error bytes into text. The test expects it to
 * keep at most the last 2000 bytes, decode them as UTF-8 and return them unchanged. Empty or
 * undecodable input gives back the caller's fallback instead. Each data row pairs input bytes with
 * the expected string, and tail() runs every row through the same call.
 */
#include "hosted/local/StandardErrorTail.h"

#include <QtTest>

using namespace veltrune;

class StandardErrorTailTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void tail_data() {
        QTest::addColumn<QByteArray>("standardError");
        QTest::addColumn<QString>("expected");
        const QString fallback = QStringLiteral("fallback");
        QTest::addRow("empty") << QByteArray() << fallback;
        QTest::addRow("short, kept whole and untrimmed")
            << QByteArray("  line one\nline two\n") << QStringLiteral("  line one\nline two\n");
        QTest::addRow("whitespace is a text") << QByteArray("\n") << QStringLiteral("\n");
        QTest::addRow("exactly 2000 bytes") << QByteArray(2000, 'a') << QString(2000, QLatin1Char('a'));
        QTest::addRow("longer: the last 2000 bytes")
            << QByteArray(3000, 'a') + QByteArray(2000, 'b') << QString(2000, QLatin1Char('b'));
        QTest::addRow("not UTF-8") << QByteArray("bad \xff byte") << fallback;
        // A lead byte with nothing after it at the very end is not trimmed away, unlike a cut at
        // the start, so the whole input fails.
        QTest::addRow("cut character at the end") << QByteArray("ends in \xc3") << fallback;

        // "é" is two bytes, "€" three, "😀" four; the cut falls after the first byte of each.
        const QByteArray tailA(1999, 'a');
        // 4 + 1999 makes 2003 bytes, so the last 2000 begin at the second byte of "é"; that stray
        // continuation byte is dropped and only the 1999 'a's remain.
        QTest::addRow("cut inside a two-byte character")
            << QByteArray("xx\xc3\xa9") + tailA << QString(1999, QLatin1Char('a'));
        QTest::addRow("cut inside a three-byte character")
            << QByteArray("\xe2\x82\xac") + QByteArray(1998, 'a')
            << QString(1998, QLatin1Char('a'));
        QTest::addRow("cut inside a four-byte character")
            << QByteArray("\xf0\x9f\x98\x80") + QByteArray(1997, 'a') << QString(1997, QLatin1Char('a'));
        QTest::addRow("cut between characters keeps them")
            << QByteArray(10, 'z') + QString(1000, QChar(0xE9)).toUtf8() << QString(1000, QChar(0xE9));
        QTest::addRow("only the tail counts: bad bytes before it are dropped")
            << QByteArray("\xff\xfe") + QByteArray(2000, 'c') << QString(2000, QLatin1Char('c'));
        // 5 + 1996 makes 2001 bytes, so the tail opens with four continuation bytes; no character
        // leaves more than three behind, so the tail counts as undecodable.
        QTest::addRow("more stray bytes than any character has")
            << QByteArray("x\x80\x80\x80\x80") + QByteArray(1996, 'd')
            << fallback;
    }
    void tail() {
        QFETCH(QByteArray, standardError);
        QFETCH(QString, expected);
        QCOMPARE(standardErrorTail(standardError, QStringLiteral("fallback")), expected);
    }
};

QTEST_GUILESS_MAIN(StandardErrorTailTest)
#include "tst_StandardErrorTail.moc"
