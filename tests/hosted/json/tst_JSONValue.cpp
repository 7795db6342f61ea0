/*
 * Checks JSONValue, a JSON value type built from C++ values and written out as canonical text:
 * canonical() gives that text as a QString and data() as UTF-8 bytes, and the tests expect the two
 * to agree. The cases fix the number format, string escaping, object keys sorted by UTF-16 code
 * units with the last of repeated keys kept, and equality that ignores object order but tells
 * integers from doubles. Others fix which C++ types become texts or integers, and that lone
 * surrogates are replaced by U+FFFD as text enters a value, so ordering, equality and output stay
 * consistent.
 */
#include "hosted/json/JSONValue.h"

#include <QtTest>

#include <cmath>
#include <cstdint>
#include <limits>

using veltrune::JSONValue;

class JSONValueTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void writesNumbers_data() {
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("expected");
        QTest::addRow("integral") << 3.0 << "3";
        // Negative zero is written as 0 with no sign.
        QTest::addRow("negative zero") << -0.0 << "0";
        QTest::addRow("fraction") << 2.5 << "2.5";
        QTest::addRow("half") << 0.5 << "0.5";
        QTest::addRow("below 1e15") << 999999999999999.0 << "999999999999999";
        QTest::addRow("below -1e15") << -999999999999999.0 << "-999999999999999";
        // 1e15 is where integer text stops: whole numbers below it print as digits, and from it
        // upward they print with an exponent.
        QTest::addRow("1e15 is not an integer text") << 1e15 << "1e+15";
        // JSON has no infinity or NaN, so every non-finite number is written as null.
        QTest::addRow("infinity") << std::numeric_limits<double>::infinity() << "null";
        QTest::addRow("minus infinity") << -std::numeric_limits<double>::infinity() << "null";
        QTest::addRow("nan") << std::numeric_limits<double>::quiet_NaN() << "null";
        // Written as the shortest text that reads back to the same double, not the full binary
        // expansion.
        QTest::addRow("shortest round trip") << 0.1 << "0.1";
        QTest::addRow("-1e15 is not an integer text") << -1e15 << "-1e+15";
        // Whole numbers of 1e15 or more never read as integer text, even where it is shorter.
        QTest::addRow("1000000000000002") << 1000000000000002.0 << "1.000000000000002e+15";
        QTest::addRow("4503599627370497") << 4503599627370497.0 << "4.503599627370497e+15";
        QTest::addRow("123456789012345680") << 123456789012345680.0 << "1.2345678901234568e+17";
        // This fraction above 1e15 stays in plain decimal form, unlike the whole numbers above it.
        QTest::addRow("fraction above 1e15") << 1000000000000000.5 << "1000000000000000.5";
    }
    void writesNumbers() {
        QFETCH(double, number);
        QFETCH(QString, expected);
        QCOMPARE(JSONValue::number(number).canonical(), expected);
    }

    void writesScalars_data() {
        QTest::addColumn<JSONValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::addRow("true") << JSONValue(true) << "true";
        QTest::addRow("false") << JSONValue(false) << "false";
        QTest::addRow("integer") << JSONValue(42) << "42";
        QTest::addRow("negative integer") << JSONValue(-7) << "-7";
        // The int64 minimum is written in full, so integers are not passed through a double.
        QTest::addRow("int64 min") << JSONValue(std::numeric_limits<std::int64_t>::min()) << "-9223372036854775808";
        QTest::addRow("null") << JSONValue() << "null";
        QTest::addRow("empty array") << JSONValue(JSONValue::Array{}) << "[]";
        QTest::addRow("empty object") << JSONValue(JSONValue::Object{}) << "{}";
        // Mixed literals become their JSON kinds: int to integer, C string to text, nullptr to
        // null and bool to boolean.
        QTest::addRow("array") << JSONValue::array({1, "a", nullptr, true}) << R"([1,"a",null,true])";
        QTest::addRow("optional absent") << JSONValue::optional(std::nullopt) << "null";
        QTest::addRow("optional present") << JSONValue::optional(QStringLiteral("x")) << R"("x")";
        // Keys are sorted inside nested objects too, so z and y swap in the output.
        QTest::addRow("nested") << JSONValue::object({{"a", JSONValue::array({JSONValue::object({{"z", 1}, {"y", 2}})})}})
                                << R"({"a":[{"y":2,"z":1}]})";
    }
    void writesScalars() {
        QFETCH(JSONValue, value);
        QFETCH(QString, expected);
        QCOMPARE(value.canonical(), expected);
        // data() must be the UTF-8 encoding of canonical(), byte for byte.
        QCOMPARE(value.data(), expected.toUtf8());
    }

    void escapesStrings_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::addRow("quote") << QStringLiteral("a\"b") << QByteArray("\"a\\\"b\"");
        QTest::addRow("backslash") << QStringLiteral("a\\b") << QByteArray(R"("a\\b")");
        QTest::addRow("tab") << QStringLiteral("a\tb") << QByteArray(R"("a\tb")");
        QTest::addRow("named controls") << QStringLiteral("\b\f\n\r") << QByteArray(R"("\b\f\n\r")");
        QTest::addRow("nul") << QString(QChar(0)) << QByteArray(R"("\u0000")");
        QTest::addRow("vertical tab") << QString(QChar(0x0B)) << QByteArray(R"("\u000b")");
        QTest::addRow("unit separator") << QString(QChar(0x1F)) << QByteArray(R"("\u001f")");
        // 0x7F is not a JSON control character, so it stays a raw byte.
        QTest::addRow("delete stays") << QString(QChar(0x7F)) << QByteArray("\"\x7f\"");
        QTest::addRow("slash stays") << QStringLiteral("a/b") << QByteArray(R"("a/b")");
        QTest::addRow("non-ASCII stays") << QStringLiteral("é") << QByteArray("\"\xc3\xa9\"");
        QTest::addRow("astral stays") << QString::fromUcs4(U"\U0001F600") << QByteArray("\"\xf0\x9f\x98\x80\"");
        // A lone high surrogate has no UTF-8 form, so it is written as U+FFFD, bytes EF BF BD.
        QTest::addRow("lone surrogate") << QString(QChar(0xD800)) << QByteArray("\"\xef\xbf\xbd\"");
    }
    void escapesStrings() {
        QFETCH(QString, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(JSONValue(text).data(), expected);
    }

    void sortsKeysByUtf16CodeUnits_data() {
        QTest::addColumn<JSONValue>("value");
        QTest::addColumn<QString>("expected");
        // Uppercase B (0x42) sorts before lowercase a (0x61), since comparison is by code unit,
        // not by letter.
        QTest::addRow("case") << JSONValue::object({{"b", 1}, {"a", 2}, {"B", 3}}) << R"({"B":3,"a":2,"b":1})";
        QTest::addRow("prefix first") << JSONValue::object({{"ab", 1}, {"a", 2}}) << R"({"a":2,"ab":1})";
        const QString astral = QString::fromUcs4(U"\U0001F600");
        const QString fullwidthA = QString(QChar(0xFF21));
        // U+1F600 is stored as surrogates starting at 0xD83D, below 0xFF21, so it sorts first by
        // UTF-16 units even though its code point is larger.
        QTest::addRow("surrogate before U+FF21")
            << JSONValue::object({{fullwidthA, 1}, {astral, 2}})
            << QStringLiteral("{\"%1\":2,\"%2\":1}").arg(astral, fullwidthA);
    }
    void sortsKeysByUtf16CodeUnits() {
        QFETCH(JSONValue, value);
        QFETCH(QString, expected);
        QCOMPARE(value.canonical(), expected);
    }

    void literalOrderDoesNotMatter() {
        const auto first = JSONValue::object({{"x", 1}, {"y", JSONValue::array({"a"})}, {"z", nullptr}});
        const auto second = JSONValue::object({{"z", nullptr}, {"y", JSONValue::array({"a"})}, {"x", 1}});
        QCOMPARE(first.canonical(), second.canonical());
        // Equality follows the same rule, so objects built in different orders compare equal.
        QVERIFY(first == second);
    }

    void repeatedKeyKeepsTheLastValue() {
        // The second k replaces the first, even with a value of another type.
        const auto value = JSONValue::object({{"k", 1}, {"k", "two"}});
        QCOMPARE(value.canonical(), QStringLiteral(R"({"k":"two"})"));
    }

    void equality_data() {
        QTest::addColumn<JSONValue>("left");
        QTest::addColumn<JSONValue>("right");
        QTest::addColumn<bool>("equal");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Integer 1 and double 1.0 are different values, though both are written as 1.
        QTest::addRow("integer vs number") << JSONValue(1) << JSONValue::number(1.0) << false;
        // Zero and negative zero are equal, in line with their shared text 0.
        QTest::addRow("zero vs negative zero") << JSONValue::number(0.0) << JSONValue::number(-0.0) << true;
        // NaN is unequal to itself, as in double comparison.
        QTest::addRow("nan vs nan") << JSONValue::number(nan) << JSONValue::number(nan) << false;
        QTest::addRow("array order matters") << JSONValue::array({1, 2}) << JSONValue::array({2, 1}) << false;
        QTest::addRow("object order does not") << JSONValue::object({{"a", 1}, {"b", 2}})
                                              << JSONValue::object({{"b", 2}, {"a", 1}}) << true;
        QTest::addRow("object values differ") << JSONValue::object({{"a", 1}}) << JSONValue::object({{"a", 2}}) << false;
        QTest::addRow("null vs empty string") << JSONValue() << JSONValue("") << false;
        // A UTF-8 C string and a QString holding the same character are equal.
        QTest::addRow("strings") << JSONValue("é") << JSONValue(QStringLiteral("é")) << true;
    }
    void equality() {
        QFETCH(JSONValue, left);
        QFETCH(JSONValue, right);
        QFETCH(bool, equal);
        QCOMPARE(left == right, equal);
    }

    // A single character is a text, whatever its character type.
    void characterLiteralsAreTexts_data() {
        QTest::addColumn<JSONValue>("value");
        QTest::addColumn<QString>("text");
        QTest::addRow("char") << JSONValue('x') << "x";
        QTest::addRow("char8_t") << JSONValue(u8'x') << "x";
        QTest::addRow("char16_t") << JSONValue(u'x') << "x";
        QTest::addRow("char16_t, not ASCII") << JSONValue(u'\u00e9') << QStringLiteral("\u00e9");
        QTest::addRow("char32_t") << JSONValue(U'\u00e9') << QStringLiteral("\u00e9");
        QTest::addRow("char32_t, astral") << JSONValue(U'\U0001F600') << QString::fromUcs4(U"\U0001F600");
        QTest::addRow("wchar_t") << JSONValue(L'x') << "x";
        QTest::addRow("QChar") << JSONValue(QChar(u'x')) << "x";
        // 0xE9 alone is not valid UTF-8, so a char holding it becomes U+FFFD.
        QTest::addRow("char that is no character") << JSONValue(static_cast<char>(0xE9)) << QStringLiteral("\uFFFD");
        QTest::addRow("lone surrogate unit") << JSONValue(static_cast<char16_t>(0xD800)) << QStringLiteral("\uFFFD");
        // 0x110000 is past the last Unicode code point, so it is replaced too.
        QTest::addRow("beyond Unicode") << JSONValue(static_cast<char32_t>(0x110000)) << QStringLiteral("\uFFFD");
    }
    void characterLiteralsAreTexts() {
        QFETCH(JSONValue, value);
        QFETCH(QString, text);
        // Checked first because ifString returns null when the value is not a string, which guards
        // the dereference below.
        QVERIFY(value.ifString() != nullptr);
        QCOMPARE(*value.ifString(), text);
    }

    void integerTypesStayIntegers() {
        // signed char, unsigned char and uint16_t stay integers, unlike the character types above,
        // which become texts.
        QCOMPARE(JSONValue(static_cast<signed char>(7)).ifInteger() != nullptr, true);
        QCOMPARE(JSONValue(static_cast<unsigned char>(7)).ifInteger() != nullptr, true);
        QCOMPARE(JSONValue(std::uint16_t(7)).ifInteger() != nullptr, true);
    }

    // Texts hold the literal as written: a leading U+FEFF is no byte-order mark to drop.
    void textLiteralsKeepALeadingFeff_data() {
        QTest::addColumn<JSONValue>("value");
        QTest::addRow("UTF-8") << JSONValue("\xEF\xBB\xBFm1");
        QTest::addRow("UTF-16") << JSONValue(u"\uFEFFm1");
        QTest::addRow("QString") << JSONValue(QString(QChar(0xFEFF)) + "m1");
    }
    void textLiteralsKeepALeadingFeff() {
        QFETCH(JSONValue, value);
        QVERIFY(value.ifString() != nullptr);
        QCOMPARE(*value.ifString(), QString(QChar(0xFEFF)) + "m1");
        // In every case the written bytes start with EF BB BF, the UTF-8 form of U+FEFF.
        QCOMPARE(value.data(), QByteArray("\"\xEF\xBB\xBFm1\""));
    }

    // A lone surrogate is replaced as the text enters the value, so that key order, equality
    // and the written text agree.
    void loneSurrogatesAreReplacedOnEntry_data() {
        QTest::addColumn<JSONValue>("value");
        QTest::addColumn<QByteArray>("canonical");
        const QString high(QChar(0xD800));
        const QString low(QChar(0xDC00));
        const QString privateUse(QChar(0xE000));
        QTest::addRow("string") << JSONValue(high + "a") << QByteArray("\"\xEF\xBF\xBD" "a\"");
        QTest::addRow("low before high") << JSONValue(low + high) << QByteArray("\"\xEF\xBF\xBD\xEF\xBF\xBD\"");
        QTest::addRow("pair kept") << JSONValue(QString::fromUcs4(U"\U0001F600") + high)
                                   << QByteArray("\"\xF0\x9F\x98\x80\xEF\xBF\xBD\"");
        QTest::addRow("UTF-16 literal") << JSONValue(u"a\xD800") << QByteArray("\"a\xEF\xBF\xBD\"");
        // Keys are replaced before sorting: U+FFFD sorts after U+E000, whereas the raw 0xD800
        // would have sorted before it.
        QTest::addRow("keys sort as written")
            << JSONValue::object({{high, 1}, {privateUse, 2}})
            << QByteArray("{\"\xEE\x80\x80\":2,\"\xEF\xBF\xBD\":1}");
        // High and low lone surrogates both become U+FFFD, so the keys collide and the later value
        // 2 is kept.
        QTest::addRow("two keys written alike are one key")
            << JSONValue::object({{high, 1}, {low, 2}}) << QByteArray("{\"\xEF\xBF\xBD\":2}");
        QTest::addRow("object from a map") << JSONValue(JSONValue::Object{{high, 1}, {privateUse, 2}})
                                           << QByteArray("{\"\xEE\x80\x80\":2,\"\xEF\xBF\xBD\":1}");
        // set on a default null value yields an object, and keys given to set are replaced the
        // same way.
        QTest::addRow("set") << JSONValue().set(high, 1).set(privateUse, 2)
                             << QByteArray("{\"\xEE\x80\x80\":2,\"\xEF\xBF\xBD\":1}");
    }
    void loneSurrogatesAreReplacedOnEntry() {
        QFETCH(JSONValue, value);
        QFETCH(QByteArray, canonical);
        QCOMPARE(value.data(), canonical);
    }

    void loneSurrogatesCompareAsWritten() {
        const QString high(QChar(0xD800));
        const QString low(QChar(0xDC00));
        // Two different lone surrogates compare equal because both are already U+FFFD.
        QVERIFY(JSONValue(high) == JSONValue(low));
        QVERIFY(JSONValue(high) == JSONValue(QString(QChar::ReplacementCharacter)));
        QVERIFY(JSONValue::object({{high, 1}}) == JSONValue::object({{low, 1}}));
    }

    void copiesAreIndependent() {
        JSONValue original = JSONValue::object({{"a", 1}});
        // Setting a member on the copy must leave the original unchanged.
        JSONValue copy = original;
        copy.set("b", 2);
        QCOMPARE(original.canonical(), QStringLiteral(R"({"a":1})"));
        QCOMPARE(copy.canonical(), QStringLiteral(R"({"a":1,"b":2})"));
    }
};

QTEST_GUILESS_MAIN(JSONValueTest)
#include "tst_JSONValue.moc"
