/*
 * Exercises the JSON decoding layer by parsing byte texts with dec::parse and turning the result
 * into values through dec::value, either directly for numbers or through a local record type whose
 * static decode pulls named members with dec::required and dec::optional. The slots fix which
 * inputs decode and to what, and which must throw DecodingError: malformed text, wrong member
 * types, lossy or out-of-range integers, invalid UTF-8 and trailing bytes. Further cases fix that
 * integers may be written with fractions or exponents when the written value is exact, that texts
 * keep a leading U+FEFF, that a repeated member keeps its last value and that very deep nesting
 * parses.
 */
#include "hosted/json/JSONDecoding.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

// Decoding target for the record tests; the field types choose the member rules under test: a
// text, a 64-bit integer, a nullable text and an array of booleans.
struct Sample {
    QString name;
    std::int64_t count = 0;
    // Stays empty both when the note member is missing and when it is an explicit null.
    std::optional<QString> note;
    std::vector<bool> flags;

    // The braced initializer evaluates left to right, so members are looked up as name, count,
    // note, flags, and the first failing lookup throws out of decode.
    static Sample decode(const dec::Json& json) {
        return {dec::required<QString>(json, "name"), dec::required<std::int64_t>(json, "count"),
                dec::optional<QString>(json, "note"), dec::required<std::vector<bool>>(json, "flags")};
    }
};

// Parses and decodes in one step so every record test takes the same path; both the parse and the
// decode can throw DecodingError.
Sample decodeSample(const QByteArray& text) { return dec::value<Sample>(dec::parse(text)); }

} // namespace

class JSONDecodingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesARecord() {
        // The extra member has no field in Sample, so this also checks that unknown members are
        // ignored rather than refused.
        const Sample sample = decodeSample(R"({"name":"Mac","count":3,"note":"n","flags":[true,false],"extra":1})");
        QCOMPARE(sample.name, QStringLiteral("Mac"));
        QCOMPARE(sample.count, 3);
        QCOMPARE(sample.note, std::optional<QString>(QStringLiteral("n")));
        QCOMPARE(sample.flags, (std::vector<bool>{true, false}));
    }

    void optionalMissingOrNullIsAbsent_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("missing") << QByteArray(R"({"name":"a","count":1,"flags":[]})");
        QTest::addRow("null") << QByteArray(R"({"name":"a","count":1,"flags":[],"note":null})");
    }
    void optionalMissingOrNullIsAbsent() {
        QFETCH(QByteArray, text);
        QCOMPARE(decodeSample(text).note, std::nullopt);
    }

    void breakagesFail_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("not JSON") << QByteArray("{name");
        QTest::addRow("not an object") << QByteArray("[1]");
        QTest::addRow("missing required") << QByteArray(R"({"count":1,"flags":[]})");
        QTest::addRow("null required") << QByteArray(R"({"name":null,"count":1,"flags":[]})");
        QTest::addRow("wrong type") << QByteArray(R"({"name":5,"count":1,"flags":[]})");
        QTest::addRow("optional of wrong type") << QByteArray(R"({"name":"a","count":1,"flags":[],"note":3})");
        QTest::addRow("fractional integer") << QByteArray(R"({"name":"a","count":1.5,"flags":[]})");
        QTest::addRow("integer as text") << QByteArray(R"({"name":"a","count":"1","flags":[]})");
        // One past the int64 maximum, so it must fail rather than wrap or saturate.
        QTest::addRow("integer out of range") << QByteArray(R"({"name":"a","count":9223372036854775808,"flags":[]})");
        // flags holds booleans; the number 1 is not taken as true.
        QTest::addRow("bool as number") << QByteArray(R"({"name":"a","count":1,"flags":[1]})");
        QTest::addRow("null element") << QByteArray(R"({"name":"a","count":1,"flags":[null]})");
        // The byte 0xff never occurs in UTF-8, so the string is refused.
        QTest::addRow("invalid UTF-8") << QByteArray("{\"name\":\"\xff\",\"count\":1,\"flags\":[]}");
        // The explicit length 47 is the 33-byte object, the zero byte and the 13 bytes after it;
        // without it the QByteArray would end at the zero and the text would be valid. Decoding
        // must look at the whole buffer, not stop at the first NUL.
        QTest::addRow("zero byte after the object")
            << QByteArray("{\"name\":\"a\",\"count\":1,\"flags\":[]}\0 not json {{{", 47);
    }
    void breakagesFail() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decodeSample(text));
    }

    void integerRules_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<std::int64_t>("expected");
        QTest::addRow("plain") << QByteArray("7") << std::int64_t(7);
        QTest::addRow("negative") << QByteArray("-7") << std::int64_t(-7);
        // 3.0 has a fraction part but is a whole number, so it decodes as 3.
        QTest::addRow("integral with fraction part") << QByteArray("3.0") << std::int64_t(3);
        QTest::addRow("max") << QByteArray("9223372036854775807") << std::numeric_limits<std::int64_t>::max();
        QTest::addRow("min") << QByteArray("-9223372036854775808") << std::numeric_limits<std::int64_t>::min();
        QTest::addRow("max with fraction part") << QByteArray("9223372036854775807.0")
                                                << std::numeric_limits<std::int64_t>::max();
        QTest::addRow("min with fraction part") << QByteArray("-9223372036854775808.000")
                                                << std::numeric_limits<std::int64_t>::min();
        // 9007199254740993 is 2^53 + 1, which a double cannot hold, so the exact result shows the
        // digits are not read through a double.
        QTest::addRow("beyond doubles, with fraction part") << QByteArray("9007199254740993.0")
                                                            << std::int64_t(9007199254740993);
        QTest::addRow("exponent") << QByteArray("1e3") << std::int64_t(1000);
        QTest::addRow("exponent and fraction") << QByteArray("-2.50E+1") << std::int64_t(-25);
        // 1200e-2 is exactly 12, so a negative exponent is accepted when it only cancels trailing
        // zeros.
        QTest::addRow("negative exponent, whole") << QByteArray("1200e-2") << std::int64_t(12);
        // Moving the point 18 places gives exactly the int64 maximum.
        QTest::addRow("max as exponent") << QByteArray("9.223372036854775807e18")
                                         << std::numeric_limits<std::int64_t>::max();
        QTest::addRow("negative zero") << QByteArray("-0.0") << std::int64_t(0);
        // A zero mantissa stays zero whatever the exponent, so an exponent far past any integer
        // type must not make this fail.
        QTest::addRow("zero with a huge exponent") << QByteArray("0e999999999999999999999") << std::int64_t(0);
    }
    void integerRules() {
        QFETCH(QByteArray, text);
        QFETCH(std::int64_t, expected);
        QCOMPARE(dec::value<std::int64_t>(dec::parse(text)), expected);
    }

    // A number with a fraction or an exponent is an integer only when its written value is a
    // whole number in range: nothing is rounded to a neighbouring value, on either side.
    void integersRefuse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("one past max") << QByteArray("9223372036854775808");
        QTest::addRow("one past min") << QByteArray("-9223372036854775809");
        QTest::addRow("one past max, with fraction part") << QByteArray("9223372036854775808.0");
        QTest::addRow("one past min, with fraction part") << QByteArray("-9223372036854775809.0");
        QTest::addRow("max with a fraction") << QByteArray("9223372036854775807.5");
        // This text reads as exactly 1.0 in a double, so refusing it shows the fraction is judged
        // on the written digits.
        QTest::addRow("fraction below a double's precision") << QByteArray("1.00000000000000001");
        QTest::addRow("fraction beyond doubles") << QByteArray("9007199254740993.5");
        // 1e19 is above the int64 maximum of about 9.22e18.
        QTest::addRow("exponent out of range") << QByteArray("1e19");
        QTest::addRow("negative exponent out of range") << QByteArray("-1e19");
        QTest::addRow("huge exponent") << QByteArray("1e999999999999999999999");
        // 1e-400 underflows a double to zero but is written as a nonzero fraction, so it is
        // refused.
        QTest::addRow("tiny") << QByteArray("1e-400");
        QTest::addRow("fraction") << QByteArray("2.5");
        QTest::addRow("negative fraction") << QByteArray("-0.5");
    }
    void integersRefuse() {
        QFETCH(QByteArray, text);
        QVERIFY_THROWS_EXCEPTION(DecodingError, dec::value<std::int64_t>(dec::parse(text)));
    }

    void doublesAcceptIntegers_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("expected");
        QTest::addRow("integer") << QByteArray("2") << 2.0;
        QTest::addRow("integral with fraction part") << QByteArray("2.0") << 2.0;
        QTest::addRow("beyond doubles") << QByteArray("9007199254740993.0") << 9007199254740992.0;
        QTest::addRow("large") << QByteArray("1e300") << 1e300;
        QTest::addRow("fraction") << QByteArray("0.1") << 0.1;
    }
    void doublesAcceptIntegers() {
        QFETCH(QByteArray, text);
        QFETCH(double, expected);
        QCOMPARE(dec::value<double>(dec::parse(text)), expected);
    }

    // Texts are the JSON strings exactly: a leading U+FEFF is no byte-order mark to drop.
    void textsKeepALeadingFeff_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addRow("escaped") << QByteArray("{\"name\":\"\\ufeffm1\",\"count\":1,\"flags\":[]}");
        // EF BB BF is U+FEFF in UTF-8, written raw inside the string.
        QTest::addRow("raw") << QByteArray("{\"name\":\"\xEF\xBB\xBFm1\",\"count\":1,\"flags\":[]}");
    }
    void textsKeepALeadingFeff() {
        QFETCH(QByteArray, text);
        QCOMPARE(decodeSample(text).name, QString(QChar(0xFEFF)) + "m1");
    }

    void memberGivenTwiceKeepsTheLastValue() {
        // name appears twice; the later value b wins.
        QCOMPARE(decodeSample(R"({"name":"a","count":1,"flags":[],"name":"b"})").name, QStringLiteral("b"));
    }

    void deepNestingIsParsed() {
        // Builds 100000 nested empty arrays; the outermost value must still come back as an array.
        const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');
        QVERIFY(dec::parse(deep).is_array());
    }
};

QTEST_GUILESS_MAIN(JSONDecodingTest)
#include "tst_JSONDecoding.moc"
