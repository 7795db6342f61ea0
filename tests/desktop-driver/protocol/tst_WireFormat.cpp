#include "desktop-driver/protocol/Reply.h"
#include "desktop-driver/protocol/WireFormat.h"

#include <QtTest>

using namespace veltrune::driver;
using nlohmann::json;

// This lets json values stand in a QTest data column.
Q_DECLARE_METATYPE(json)

class WireFormatTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void encodeLine_data() {
        QTest::addColumn<json>("value");
        QTest::addColumn<QByteArray>("line");
        QTest::addRow("sorted keys, compact") << json{{"b", 1}, {"a", json::array({true, nullptr})}}
                                              << QByteArray("{\"a\":[true,null],\"b\":1}\n");
        QTest::addRow("slashes escaped") << json{{"path", "/tmp/a b/c"}} << QByteArray("{\"path\":\"\\/tmp\\/a b\\/c\"}\n");
        QTest::addRow("slash in a key") << json{{"a/b", "x"}} << QByteArray("{\"a\\/b\":\"x\"}\n");
        QTest::addRow("escapes and UTF-8") << json{{"t", "“q” \"\\\n\x01"}}
                                           << QByteArray("{\"t\":\"“q” \\\"\\\\\\n\\u0001\"}\n");
        // A value that is not UTF-8 does not throw. The whole line becomes {} rather than losing
        // only that member.
        QTest::addRow("not UTF-8") << json{{"t", "\xff"}} << QByteArray("{}\n");
        QTest::addRow("double") << json{{"idleSeconds", 12.5}} << QByteArray("{\"idleSeconds\":12.5}\n");
    }
    void encodeLine() {
        QFETCH(json, value);
        QFETCH(QByteArray, line);
        QCOMPARE(QByteArray::fromStdString(wire::encodeLine(value)), line);
    }

    void replyShapes() {
        // Sorting places "ok" between "id" and "result", and the slash in the id is escaped too.
        QCOMPARE(QByteArray::fromStdString(wire::encodeLine(reply::success("r/1", json{{"x", 1}}))),
                 QByteArray("{\"id\":\"r\\/1\",\"ok\":true,\"result\":{\"x\":1}}\n"));
        // An empty id is still written. The error object carries code, message and a "sent" flag.
        QCOMPARE(QByteArray::fromStdString(wire::encodeLine(reply::failure("", DriverError::stopUnconfirmed()))),
                 QByteArray("{\"error\":{\"code\":\"stop-unconfirmed\",\"message\":\"Claude Desktop did not confirm the "
                            "stop\",\"sent\":true},\"id\":\"\",\"ok\":false}\n"));
    }

    void constantTimeEquals_data() {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<bool>("equal");
        QTest::addRow("equal") << QByteArray("abc") << QByteArray("abc") << true;
        QTest::addRow("both empty") << QByteArray() << QByteArray() << true;
        QTest::addRow("last byte") << QByteArray("abc") << QByteArray("abd") << false;
        QTest::addRow("first byte") << QByteArray("abc") << QByteArray("bbc") << false;
        // Inputs of different lengths compare unequal even when one is a prefix of the other.
        QTest::addRow("prefix") << QByteArray("ab") << QByteArray("abc") << false;
        QTest::addRow("one empty") << QByteArray() << QByteArray("a") << false;
    }
    void constantTimeEquals() {
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        QFETCH(bool, equal);
        QCOMPARE(wire::constantTimeEquals(left.toStdString(), right.toStdString()), equal);
    }
};

QTEST_GUILESS_MAIN(WireFormatTest)
#include "tst_WireFormat.moc"
