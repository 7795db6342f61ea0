#include "desktop-driver/protocol/Request.h"

#include <QtTest>

using veltrune::driver::Request;

namespace {

const std::string token(64, 'f');

// {"a": followed by `levels` nested arrays.
QByteArray nested(std::size_t levels) {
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
        QTest::addRow("padded object") << QByteArray("  {\"a\":1}\r ") << true;
        QTest::addRow("array") << QByteArray("[]") << false;
        QTest::addRow("string") << QByteArray("\"x\"") << false;
        QTest::addRow("null") << QByteArray("null") << false;
        QTest::addRow("empty") << QByteArray() << false;
        QTest::addRow("two values") << QByteArray("{} {}") << false;
        QTest::addRow("comment") << QByteArray("{} // c") << false;
        // The top-level object is the first level.
        QTest::addRow("nested to the limit") << nested(Request::maxNesting - 1) << true;
        QTest::addRow("nested one level deeper") << nested(Request::maxNesting) << false;
        QTest::addRow("deep object") << "{\"a\":" + QByteArray(Request::maxNesting, '{').replace("{", "{\"a\":") + "1" +
                                            QByteArray(Request::maxNesting + 1, '}')
                                     << false;
        QTest::addRow("brackets inside a string") << "{\"a\":\"" + QByteArray(1000, '[') + "\"}" << true;
        QTest::addRow("brackets after an escaped quote")
            << "{\"a\":\"\\\"" + QByteArray(1000, '{') + "\\\\\"}" << true;
        const auto deeper = static_cast<qsizetype>(Request::maxNesting - 1);
        QTest::addRow("closing brackets inside a string")
            << "{\"a\":[\"]]]]\"," + QByteArray(deeper, '[') + QByteArray(deeper, ']') + "]}" << false;
    }
    void onlyObjectsAreRequests() {
        QFETCH(QByteArray, line);
        QFETCH(bool, isRequest);
        QCOMPARE(Request::parse(line.toStdString()).has_value(), isRequest);
    }

    void membersFallBackToTheirDefaults() {
        const auto request =
            Request::parse(R"({"id":5,"op":["ping"],"passive":1,"args":[1],"extra":true})");
        QVERIFY(request.has_value());
        QCOMPARE(request->id, std::string());
        QCOMPARE(request->op, std::string());
        QCOMPARE(request->passive, false);
        QVERIFY(request->args.json().is_object() && request->args.json().empty());
    }

    void membersAreRead() {
        const auto request = Request::parse(
            R"({"id":"r/1","v":1,"token":"t","passive":true,"op":"gate","args":{"message":"m"}})");
        QVERIFY(request.has_value());
        QCOMPARE(request->id, std::string("r/1"));
        QCOMPARE(request->passive, true);
        QCOMPARE(request->op, std::string("gate"));
        QCOMPARE(request->args.string("message"), std::optional<std::string>("m"));
    }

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
        QVERIFY(request.has_value());
        QCOMPARE(request->isAuthorizedBy(token), authorized);
    }
};

QTEST_GUILESS_MAIN(RequestTest)
#include "tst_Request.moc"
