/*
 * normalizedText drops invisible characters, turns each run of white space, Unicode spaces
 * included, into one plain space and trims both ends. isBlank treats an absent value, empty text
 * and text made only of white space and the listed invisible characters as blank. characterCount
 * and characterPrefix count user-perceived characters, so combining marks and joined emoji
 * sequences count as one.
 */
#include "desktop-driver/ax/AxText.h"

#include <QtTest>

using namespace veltrune::driver;

class AxTextTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalizedText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalized");
        // The zero width space inside fix is removed without leaving a space, while the tab and
        // the two line breaks each become one space.
        QTest::addRow("invisible inside a word, tab and line breaks")
            << QString::fromUtf8("fi\u200Bx\tthe\n\ntests") << "fix the tests";
        QTest::addRow("leading and trailing white space") << "  \n hello  " << "hello";
        QTest::addRow("every invisible character")
            << QString::fromUtf8("a\u200B\u200C\u200D\uFEFF\uFFFCb") << "ab";
        // No-break space, line separator and ideographic space each become a plain space.
        QTest::addRow("other Unicode white space") << QString::fromUtf8("a\u00A0\u2028b\u3000c") << "a b c";
        // Once the invisible character is removed, the two spaces around it collapse into one.
        QTest::addRow("invisible between spaces") << QString::fromUtf8("a \u200B b") << "a b";
        QTest::addRow("empty") << "" << "";
        QTest::addRow("only blanks") << QString::fromUtf8(" \u200B\n") << "";
        QTest::addRow("emoji kept") << QString::fromUtf8("\U0001F600  \U0001F600") << QString::fromUtf8("\U0001F600 \U0001F600");
    }
    void normalizedText() {
        QFETCH(QString, text);
        QFETCH(QString, normalized);
        QCOMPARE(QString::fromStdString(veltrune::driver::normalizedText(text.toStdString())), normalized);
    }

    void isBlank_data() {
        QTest::addColumn<bool>("absent");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("blank");
        // An absent value counts as blank, just like empty text.
        QTest::addRow("absent") << true << "" << true;
        QTest::addRow("empty") << false << "" << true;
        QTest::addRow("spaces and line breaks") << false << " \n\r\n\t " << true;
        QTest::addRow("lone zero width no-break space") << false << QString::fromUtf8("\uFEFF") << true;
        QTest::addRow("zero width characters") << false << QString::fromUtf8("\u200B\u200C\u200D\uFFFC") << true;
        QTest::addRow("no-break space") << false << QString::fromUtf8("\u00A0") << true;
        QTest::addRow("a letter") << false << " a " << false;
        QTest::addRow("a dot") << false << "." << false;
        // U+2060 is not among the characters isBlank ignores, so text made of it alone is not
        // blank.
        QTest::addRow("word joiner is visible to us") << false << QString::fromUtf8("\u2060") << false;
    }
    void isBlank() {
        QFETCH(bool, absent);
        QFETCH(QString, text);
        QFETCH(bool, blank);
        const std::optional<std::string> value = absent ? std::nullopt : std::optional(text.toStdString());
        QCOMPARE(veltrune::driver::isBlank(value), blank);
    }

    void characters() {
        // An accented e written with a combining mark and a sequence of emoji joined by U+200D
        // each count as one character.
        QCOMPARE(characterCount("e\u0301"), std::size_t(1));
        QCOMPARE(characterCount("\U0001F469\u200D\U0001F4BB"), std::size_t(1));
        // A limit past the end returns the whole text, and a limit of 2 keeps the combining accent
        // with its e.
        QCOMPARE(characterPrefix("abc", 5), std::string("abc"));
        QCOMPARE(characterPrefix("ae\u0301c", 2), std::string("ae\u0301"));
    }
};

QTEST_GUILESS_MAIN(AxTextTest)
#include "tst_AxText.moc"
