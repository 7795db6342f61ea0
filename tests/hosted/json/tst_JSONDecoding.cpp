#include "hosted/json/JSONDecoding.h"

#include <QtTest>

using namespace veltrune;
namespace dec = veltrune::decoding;

namespace {

struct Sample {
    QString name;
    std::int64_t count = 0;
    std::optional<QString> note;
    std::vector<bool> flags;

    static Sample decode(const dec::Json& json) {
        return {dec::required<QString>(json, "name"), dec::required<std::int64_t>(json, "count"),
                dec::optional<QString>(json, "note"), dec::required<std::vector<bool>>(json, "flags")};
    }
};

Sample decodeSample(const QByteArray& text) { return dec::value<Sample>(dec::parse(text)); }

} // namespace

class JSONDecodingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decodesARecord() {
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
        QTest::addRow("integer out of range") << QByteArray(R"({"name":"a","count":9223372036854775808,"flags":[]})");
        QTest::addRow("bool as number") << QByteArray(R"({"name":"a","count":1,"flags":[1]})");
        QTest::addRow("null element") << QByteArray(R"({"name":"a","count":1,"flags":[null]})");
        QTest::addRow("invalid UTF-8") << QByteArray("{\"name\":\"\xff\",\"count\":1,\"flags\":[]}");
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
        QTest::addRow("integral with fraction part") << QByteArray("3.0") << std::int64_t(3);
        QTest::addRow("max") << QByteArray("9223372036854775807") << std::numeric_limits<std::int64_t>::max();
    }
    void integerRules() {
        QFETCH(QByteArray, text);
        QFETCH(std::int64_t, expected);
        QCOMPARE(dec::value<std::int64_t>(dec::parse(text)), expected);
    }

    void doublesAcceptIntegers() { QCOMPARE(dec::value<double>(dec::parse("2")), 2.0); }

    void intRejectsWideValues() {
        QVERIFY_THROWS_EXCEPTION(DecodingError, dec::value<int>(dec::parse("4294967296")));
    }
};

QTEST_GUILESS_MAIN(JSONDecodingTest)
#include "tst_JSONDecoding.moc"
