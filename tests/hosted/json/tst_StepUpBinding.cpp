/*
 * Checks StepUpBinding, which binds a request's method, path and optional JSON body into one
 * canonical JSON subject and a hash of it. The expected subjects show the method uppercased,
 * everything from the first question mark in the path dropped, an absent body written as null, and
 * the three members written with sorted keys as JSONValue does. hash is checked against fixed
 * vectors whose subjects are noted beside them.
 */
#include "hosted/json/StepUpBinding.h"

#include <QRegularExpression>
#include <QtTest>

using veltrune::JSONValue;
using veltrune::StepUpBinding;

class StepUpBindingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void subject_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<JSONValue>>("body");
        QTest::addColumn<QString>("expected");
        QTest::addRow("body and query") << "post" << "/v1/machines?force=1"
                                        << std::optional(JSONValue::object({{"name", "Mac"}}))
                                        << R"({"body":{"name":"Mac"},"method":"POST","path":"/v1/machines"})";
        QTest::addRow("no body") << "delete" << "/v1/machines/m1" << std::optional<JSONValue>()
                                 << R"({"body":null,"method":"DELETE","path":"/v1/machines/m1"})";
        // Only the part before the first ? is kept, so a second ? in the dropped query changes
        // nothing.
        QTest::addRow("only the first question mark") << "GET" << "/a?b?c" << std::optional<JSONValue>()
                                                      << R"({"body":null,"method":"GET","path":"/a"})";
        // A path that is only a query leaves an empty path, not a missing member.
        QTest::addRow("query only") << "GET" << "?x=1" << std::optional<JSONValue>()
                                    << R"({"body":null,"method":"GET","path":""})";
        // A present body holding null writes the same as no body, so both give the same subject.
        QTest::addRow("null body given") << "PUT" << "/p" << std::optional(JSONValue())
                                         << R"({"body":null,"method":"PUT","path":"/p"})";
    }
    void subject() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(std::optional<JSONValue>, body);
        QFETCH(QString, expected);
        QCOMPARE(StepUpBinding::subject(method, path, body), expected);
    }

    void hashOfKnownVectors_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<std::optional<JSONValue>>("body");
        QTest::addColumn<QString>("expected");
        // sha256 of {"body":{"name":"Mac"},"method":"POST","path":"/v1/machines"}
        QTest::addRow("post") << "post" << "/v1/machines?x=1" << std::optional(JSONValue::object({{"name", "Mac"}}))
                              << "13d0959e1713b189ca0a1d3075f601dfbec961e90cdf5c42e3301c04b1560895";
        // sha256 of {"body":null,"method":"DELETE","path":""}
        QTest::addRow("delete, query only") << "delete" << "?q" << std::optional<JSONValue>()
                                            << "eaee49ad4b24276f684c55d4719a8cb134166cd2ddfe8d525a1e3ee43f46b3af";
    }
    void hashOfKnownVectors() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(std::optional<JSONValue>, body);
        QFETCH(QString, expected);
        // Hashes the subject, not the raw inputs: the post vector passes a query and lowercase
        // method, yet its noted subject has neither.
        const QString hash = StepUpBinding::hash(method, path, body);
        QCOMPARE(hash, expected);
        // Besides matching the vector, the hash must be exactly 64 lowercase hex digits.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(hash).hasMatch());
    }
};

QTEST_GUILESS_MAIN(StepUpBindingTest)
#include "tst_StepUpBinding.moc"
