/*
 * Checks Request::parse, Request::arguments and isAuthorizedBy against single JSON request lines.
 * Data-driven slots pair each line with an outcome. One set decides whether a line counts as a
 * request at all. Another checks that a second parse argument of 2 and one of 2^30 read the same
 * members, and that both agree with nlohmann::json's own parse. A third decides whether a version
 * and token pair authorizes. Plain slots cover members of the wrong type, members inside nested
 * values, members given twice and a fully formed request; no slot shares state with another.
 */
#include "desktop-driver/protocol/Request.h"

#include <QtTest>

using veltrune::driver::Request;

namespace {

// The authorization rows compare against these 64 'f' characters: "shorter token" drops one of
// them, and "other token" uses 64 'e' instead.
const std::string token(64, 'f');

// {"a": followed by `levels` nested arrays.
QByteArray nested(std::size_t levels) {
    // QByteArray takes a qsizetype count. For example, nested(2) gives {"a":[[]]}, which is three
    // levels counting the object.
    const auto count = static_cast<qsizetype>(levels);
    return "{\"a\":" + QByteArray(count, '[') + QByteArray(count, ']') + "}";
}

} // namespace

class RequestTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyObjectsAreRequests_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("isRequest");
        QTest::addRow("object") << QByteArray("{}") << true;
        // Spaces and a carriage return around the object are tolerated. The "two values" and
        // "comment" rows show that anything else beside the one object refuses the line.
        QTest::addRow("padded object") << QByteArray("  {\"a\":1}\r ") << true;
        QTest::addRow("array") << QByteArray("[]") << false;
        QTest::addRow("string") << QByteArray("\"x\"") << false;
        QTest::addRow("null") << QByteArray("null") << false;
        QTest::addRow("empty") << QByteArray() << false;
        QTest::addRow("two values") << QByteArray("{} {}") << false;
        QTest::addRow("comment") << QByteArray("{} // c") << false;
        // The top-level object is the first level.
        QTest::addRow("nested to the limit") << nested(Request::maxNesting - 1) << true;
        // This is maxNesting arrays under the object, so maxNesting + 1 levels in all, one past
        // the limit.
        QTest::addRow("nested one level deeper") << nested(Request::maxNesting) << false;
        // Each '{' becomes {"a": and the extra closing brace ends the outer object. That gives
        // maxNesting + 1 nested objects, so the limit counts objects as well as arrays.
        QTest::addRow("deep object") << "{\"a\":" + QByteArray(Request::maxNesting, '{').replace("{", "{\"a\":") + "1" +
                                            QByteArray(Request::maxNesting + 1, '}')
                                     << false;
        // Brackets inside a string are text, not nesting, so 1000 of them still leave a line of
        // depth one.
        QTest::addRow("brackets inside a string") << "{\"a\":\"" + QByteArray(1000, '[') + "\"}" << true;
        // The string opens with an escaped quote and ends with an escaped backslash before the
        // real closing quote. A depth count must follow the escapes to know the braces are still
        // inside the string.
        QTest::addRow("brackets after an escaped quote")
            << "{\"a\":\"\\\"" + QByteArray(1000, '{') + "\\\\\"}" << true;
        // The parser would stop at a zero byte and accept whatever follows.
        QTest::addRow("zero byte before junk") << QByteArray("{\"op\":\"ping\"}\0 not json {{{", 27) << false;
        // The explicit length keeps the zero byte in the array. Even a lone trailing zero byte
        // refuses the line.
        QTest::addRow("zero byte at the end") << QByteArray("{}\0", 3) << false;
        // The zero byte is raw inside the string, which JSON does not allow unescaped, so the line
        // is refused.
        QTest::addRow("zero byte inside a string") << QByteArray("{\"a\":\"\0\"}", 9) << false;
        QTest::addRow("nested object before a member")
            << QByteArray("{\"a\":{\"b\":[1,{\"c\":null}]},\"op\":\"ping\"}") << true;
        // The inner object closes but the outer one never does, so the line is refused.
        QTest::addRow("unclosed nested object") << QByteArray("{\"a\":{\"b\":1}") << false;
        // Counting the object and the outer array, the last row reaches maxNesting + 1 levels. If
        // the "]]]]" inside the string were counted as closers, the depth would seem lower and the
        // line would pass.
        const auto deeper = static_cast<qsizetype>(Request::maxNesting - 1);
        QTest::addRow("closing brackets inside a string")
            << "{\"a\":[\"]]]]\"," + QByteArray(deeper, '[') + QByteArray(deeper, ']') + "]}" << false;
    }
    void onlyObjectsAreRequests() {
        QFETCH(QByteArray, line);
        QFETCH(bool, isRequest);
        // Only acceptance is compared here, with parse's second argument left at its default.
        QCOMPARE(Request::parse(line.toStdString()).has_value(), isRequest);
    }

    // Long strings are read from the line itself: the same members and the same refusals as
    // when the parser reads them.
    void longStringsReadAsThePaserReadsThem_data() {
        // There is no expected column: nlohmann::json's parse of the same text is the reference.
        // Rows with bad escapes, lone surrogates or bad UTF-8 therefore pass as long as every
        // reading refuses or accepts alike.
        QTest::addColumn<QByteArray>("line");
        QTest::addRow("plain id") << QByteArray("{\"id\":\"abcdef\",\"op\":\"ping\"}");
        QTest::addRow("escapes") << QByteArray("{\"id\":\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\",\"op\":\"p\\u0069ng\"}");
        QTest::addRow("unicode escapes") << QByteArray("{\"id\":\"\\u00e9\\u65e5\\ud83d\\ude80x\"}");
        QTest::addRow("raw UTF-8") << QByteArray("{\"id\":\"\xc3\xa9\xe6\x97\xa5\xf0\x9f\x9a\x80\"}");
        QTest::addRow("long key, kept members after it") << QByteArray("{\"a long key\":1,\"token\":\"tttttt\",\"v\":1}");
        QTest::addRow("strings deeper down") << QByteArray("{\"args\":{\"text\":\"hello there\"},\"id\":\"xy\"}");
        QTest::addRow("escaped key") << QByteArray("{\"\\u0069d\":\"named by an escape\"}");
        // nlohmann::json keeps the last of two equal keys, so the parser must report "second" here
        // too.
        QTest::addRow("id given twice") << QByteArray("{\"id\":\"first one\",\"id\":\"second\"}");
        QTest::addRow("lone high surrogate") << QByteArray("{\"id\":\"\\ud83dxxxxxx\"}");
        QTest::addRow("lone low surrogate") << QByteArray("{\"id\":\"\\ude80xxxxxx\"}");
        QTest::addRow("unknown escape") << QByteArray("{\"id\":\"abc\\qdef\"}");
        QTest::addRow("short unicode escape") << QByteArray("{\"id\":\"abc\\u12\"}");
        QTest::addRow("control character") << QByteArray("{\"id\":\"ab\x01" "cd\"}");
        QTest::addRow("overlong UTF-8") << QByteArray("{\"id\":\"ab\xc0\xaf" "cd\"}");
        QTest::addRow("UTF-8 surrogate") << QByteArray("{\"id\":\"ab\xed\xa0\x80" "cd\"}");
        QTest::addRow("cut UTF-8") << QByteArray("{\"id\":\"abcd\xe6\x97\"}");
        // The colon is missing, so the string stands where a colon belongs.
        QTest::addRow("long string in the wrong place") << QByteArray("{\"id\" \"abcdef\"}");
        QTest::addRow("unterminated") << QByteArray("{\"id\":\"abcdef");
    }
    void longStringsReadAsThePaserReadsThem() {
        QFETCH(QByteArray, line);
        const std::string text = line.toStdString();
        // The two calls differ only in the second argument: one is far above any row's length, the
        // other below the length of most of the rows' strings. Each string is therefore read both
        // ways.
        const auto whole = Request::parse(text, std::size_t(1) << 30);
        const auto skipping = Request::parse(text, 2);
        // Because exceptions are off, a parse error gives a discarded value. is_object() is false
        // for that value, so a refused line must also be refused by parse.
        const nlohmann::json tree = nlohmann::json::parse(text, nullptr, false);
        QCOMPARE(whole.has_value(), tree.is_object());
        QCOMPARE(skipping.has_value(), whole.has_value());
        if (whole) {
            // Every member must come out the same whichever way its string was read.
            QCOMPARE(skipping->id, whole->id);
            QCOMPARE(skipping->op, whole->op);
            QCOMPARE(skipping->token, whole->token);
            QCOMPARE(skipping->version, whole->version);
            // value() gives "" when id is absent, matching the empty default that parse uses.
            QCOMPARE(skipping->id, tree.value("id", std::string()));
        }
    }

    // Members of the wrong type are not converted. Id 5 and op ["ping"] become "", passive 1
    // becomes false, and an unknown member is ignored without refusing the line.
    void membersFallBackToTheirDefaults() {
        const auto request =
            Request::parse(R"({"id":5,"op":["ping"],"passive":1,"args":[1],"extra":true})");
        QVERIFY(request.has_value());
        QCOMPARE(request->id, std::string());
        QCOMPARE(request->op, std::string());
        QCOMPARE(request->passive, false);
        const auto args = Request::arguments(R"({"id":5,"op":["ping"],"passive":1,"args":[1],"extra":true})");
        // An args that is not an object yields an empty object rather than the array.
        QVERIFY(args.json().is_object() && args.json().empty());
        // When args is absent, arguments also gives an empty object.
        QVERIFY(Request::arguments("{}").json().empty());
    }

    // Members of the same names inside args or inside an array are not taken as request members.
    // Every field keeps its default, and version stays null.
    void membersOfNestedObjectsAreNotRequestMembers() {
        const auto request = Request::parse(
            R"({"args":{"id":"inner","op":"state","v":1,"token":"t","passive":true},"x":[{"op":"stop"}]})");
        QVERIFY(request.has_value());
        QCOMPARE(request->id, std::string());
        QCOMPARE(request->op, std::string());
        QCOMPARE(request->passive, false);
        QVERIFY(!request->token.has_value());
        QVERIFY(request->version.is_null());
    }

    // A member given twice takes its last value even when that value has the wrong type. Op 3
    // gives "" rather than "ping", passive {} gives false, and a token in an array leaves no
    // token.
    void memberGivenTwiceTakesItsLastValue() {
        const auto request = Request::parse(
            R"({"id":"a","op":"ping","passive":true,"token":"t","id":"b","op":3,"passive":{},"token":["t"],"args":{"a":1},"args":{"b":2}})");
        QVERIFY(request.has_value());
        QCOMPARE(request->id, std::string("b"));
        QCOMPARE(request->op, std::string());
        QCOMPARE(request->passive, false);
        QVERIFY(!request->token.has_value());
        // The last args wins even with another member between the two.
        const auto args = Request::arguments(R"({"args":{"a":1},"id":"x","args":{"b":2}})");
        QCOMPARE(args.json(), nlohmann::json({{"b", 2}}));
    }

    void membersAreRead() {
        const auto request = Request::parse(
            R"({"id":"r/1","v":1,"token":"t","passive":true,"op":"gate","args":{"message":"m"}})");
        QVERIFY(request.has_value());
        QCOMPARE(request->id, std::string("r/1"));
        QCOMPARE(request->passive, true);
        QCOMPARE(request->op, std::string("gate"));
        // string reads a string member of args; this is the args of the same line that parse read.
        QCOMPARE(Request::arguments(R"({"id":"r/1","v":1,"token":"t","passive":true,"op":"gate","args":{"message":"m"}})")
                     .string("message"),
                 std::optional<std::string>("m"));
    }

    // Each row becomes the members of a line with op "ping". Version must be the integer 1
    // exactly: 1.0, -1, 2^64 - 1, "1", true and containers all refuse. The token must be a plain
    // string equal to all 64 characters.
    void authorization_data() {
        QTest::addColumn<QByteArray>("members");
        QTest::addColumn<bool>("authorized");
        const QByteArray rightToken = QByteArray::fromStdString("\"token\":\"" + token + "\"");
        QTest::addRow("right") << "\"v\":1," + rightToken << true;
        QTest::addRow("version 2") << "\"v\":2," + rightToken << false;
        QTest::addRow("version 1.0") << "\"v\":1.0," + rightToken << false;
        QTest::addRow("version -1") << "\"v\":-1," + rightToken << false;
        QTest::addRow("version huge") << "\"v\":18446744073709551615," + rightToken << false;
        QTest::addRow("version text") << "\"v\":\"1\"," + rightToken << false;
        QTest::addRow("version true") << "\"v\":true," + rightToken << false;
        QTest::addRow("version in an array") << "\"v\":[1]," + rightToken << false;
        QTest::addRow("version in an object") << "\"v\":{\"v\":1}," + rightToken << false;
        QTest::addRow("token in an array") << QByteArray::fromStdString("\"v\":1,\"token\":[\"" + token + "\"]") << false;
        // The last "v" wins, so a 2 followed later by 1 authorizes.
        QTest::addRow("version 1 given last") << "\"v\":2," + rightToken + ",\"v\":1" << true;
        QTest::addRow("no version") << rightToken << false;
        QTest::addRow("no token") << QByteArray("\"v\":1") << false;
        QTest::addRow("token null") << QByteArray("\"v\":1,\"token\":null") << false;
        QTest::addRow("shorter token") << QByteArray::fromStdString("\"v\":1,\"token\":\"" + token.substr(1) + "\"")
                                       << false;
        QTest::addRow("other token") << QByteArray::fromStdString("\"v\":1,\"token\":\"" + std::string(64, 'e') + "\"")
                                     << false;
    }
    void authorization() {
        QFETCH(QByteArray, members);
        QFETCH(bool, authorized);
        const auto request = Request::parse(("{" + members + ",\"op\":\"ping\"}").toStdString());
        // Every row parses, unauthorized ones included, so parsing itself never checks the token.
        QVERIFY(request.has_value());
        QCOMPARE(request->isAuthorizedBy(token), authorized);
    }
};

QTEST_GUILESS_MAIN(RequestTest)
#include "tst_Request.moc"
