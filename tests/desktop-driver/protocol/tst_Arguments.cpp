/*
 * Checks how the Arguments wrapper reads members out of a JSON request: each typed accessor gives
 * a value only when the member has the matching JSON type, and an empty optional otherwise. Data
 * rows put one json value into a member named "m" or "titles", or leave the member out when the
 * row holds the discarded marker from missing(). Results are turned into byte strings, so one
 * column can compare present and absent values alike. Further cases cover the list reader, the
 * required text reader and the DriverError it throws, and arguments that are not an object.
 */
#include "desktop-driver/protocol/Arguments.h"
#include "desktop-driver/protocol/DriverError.h"

#include <QtTest>

using veltrune::driver::Arguments;
using veltrune::driver::DriverError;
using nlohmann::json;

// Registers nlohmann::json with Qt's meta-type system, which QTest::addColumn and QFETCH need
// before they can carry json values through data rows.
Q_DECLARE_METATYPE(json)

namespace {

// Marks a row whose member is left out.
json missing() { return json(json::value_t::discarded); }

// Dumps a present value compactly, so an object comes out as {"k":1} with no spaces; an empty
// optional becomes the word absent, as the expected columns spell it.
QByteArray dump(const std::optional<json>& value) { return value ? QByteArray::fromStdString(value->dump()) : "absent"; }

template <typename T>
QByteArray show(const std::optional<T>& value) {
    // Wrapping the value in json before dumping makes a double print with a fraction, so
    // 1700000000000 read as a double shows as 1700000000000.0 and -3 shows as -3.0.
    return value ? QByteArray::fromStdString(json(*value).dump()) : "absent";
}

} // namespace

class ArgumentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void accessors_data() {
        QTest::addColumn<json>("value");
        QTest::addColumn<QByteArray>("string");
        QTest::addColumn<QByteArray>("doubleValue");
        QTest::addColumn<bool>("boolValue");
        QTest::addColumn<QByteArray>("object");
        QTest::addRow("missing") << missing() << QByteArray("absent") << QByteArray("absent") << false << QByteArray("absent");
        QTest::addRow("text") << json("a/b") << QByteArray("\"a/b\"") << QByteArray("absent") << false << QByteArray("absent");
        // An empty string counts as no text, so string() gives absent for it rather than "".
        QTest::addRow("empty text") << json("") << QByteArray("absent") << QByteArray("absent") << false << QByteArray("absent");
        QTest::addRow("integer") << json(1700000000000) << QByteArray("absent") << QByteArray("1700000000000.0") << false
                                 << QByteArray("absent");
        QTest::addRow("negative") << json(-3) << QByteArray("absent") << QByteArray("-3.0") << false << QByteArray("absent");
        QTest::addRow("fraction") << json(2.5) << QByteArray("absent") << QByteArray("2.5") << false << QByteArray("absent");
        // Text that looks like a number stays text: string() returns it and doubleValue() does not
        // parse "5".
        QTest::addRow("number as text") << json("5") << QByteArray("\"5\"") << QByteArray("absent") << false
                                        << QByteArray("absent");
        QTest::addRow("true") << json(true) << QByteArray("absent") << QByteArray("absent") << true << QByteArray("absent");
        QTest::addRow("false") << json(false) << QByteArray("absent") << QByteArray("absent") << false << QByteArray("absent");
        // boolValue() is true only for JSON true; the integer 1 gives false, yet doubleValue()
        // still reads it as 1.0.
        QTest::addRow("one is no Boolean") << json(1) << QByteArray("absent") << QByteArray("1.0") << false
                                           << QByteArray("absent");
        QTest::addRow("object") << json{{"k", 1}} << QByteArray("absent") << QByteArray("absent") << false
                                << QByteArray("{\"k\":1}");
        QTest::addRow("list") << json::array({"a"}) << QByteArray("absent") << QByteArray("absent") << false
                              << QByteArray("absent");
        QTest::addRow("null") << json(nullptr) << QByteArray("absent") << QByteArray("absent") << false
                              << QByteArray("absent");
    }
    void accessors() {
        QFETCH(json, value);
        QFETCH(QByteArray, string);
        QFETCH(QByteArray, doubleValue);
        QFETCH(bool, boolValue);
        QFETCH(QByteArray, object);
        json members = json::object();
        // Discarded rows skip the insert, so the member is truly absent rather than null; the null
        // row covers a present null separately.
        if (!value.is_discarded()) {
            members["m"] = value;
        }
        const Arguments args(members);
        QCOMPARE(show(args.string("m")), string);
        QCOMPARE(show(args.doubleValue("m")), doubleValue);
        QCOMPARE(args.boolValue("m"), boolValue);
        QCOMPARE(dump(args.object("m")), object);
    }

    void stringsKeepsNonEmptyTextsInOrder_data() {
        QTest::addColumn<json>("value");
        QTest::addColumn<QStringList>("expected");
        // Numbers, the empty text, null and the nested list are all dropped, leaving the non-empty
        // texts in their original order.
        QTest::addRow("mixed list") << json::array({"A", 3, "", "B", nullptr, json::array({"C"})})
                                    << QStringList{"A", "B"};
        QTest::addRow("missing") << missing() << QStringList{};
        QTest::addRow("not a list") << json("A") << QStringList{};
        QTest::addRow("empty list") << json::array() << QStringList{};
    }
    void stringsKeepsNonEmptyTextsInOrder() {
        QFETCH(json, value);
        QFETCH(QStringList, expected);
        json members = json::object();
        if (!value.is_discarded()) {
            members["titles"] = value;
        }
        QStringList actual;
        for (const auto& title : Arguments(members).strings("titles")) {
            actual << QString::fromStdString(title);
        }
        QCOMPARE(actual, expected);
    }

    // All three rows, absent, empty and non-string, must raise the same bad-request error naming
    // the member, so callers cannot tell them apart.
    void requiredStringNamesTheMissingMember_data() {
        QTest::addColumn<json>("members");
        QTest::addRow("missing") << json::object();
        QTest::addRow("empty") << json{{"title", ""}};
        QTest::addRow("number") << json{{"title", 7}};
    }
    void requiredStringNamesTheMissingMember() {
        QFETCH(json, members);
        try {
            Arguments(members).requiredString("title");
            // Reached only if requiredString returns instead of throwing.
            QFAIL("no error");
        } catch (const DriverError& error) {
            QCOMPARE(error, DriverError("bad-request", "Missing title"));
        }
    }

    void requiredStringGivesTheText() {
        // Non-ASCII text, here curly quotes, comes back byte for byte.
        QCOMPARE(Arguments(json{{"title", "Fix “it”"}}).requiredString("title"), std::string("Fix “it”"));
    }

    void argumentsOtherThanAnObjectAreEmpty() {
        // A top-level array is replaced by an empty object, so asking for member "0" gives nothing
        // rather than the first element.
        const Arguments args(json::array({"title"}));
        QVERIFY(args.json().is_object());
        QVERIFY(args.json().empty());
        QCOMPARE(args.string("0"), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(ArgumentsTest)
#include "tst_Arguments.moc"
