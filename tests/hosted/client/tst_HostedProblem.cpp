/*
 * Checks how a JSON problem envelope decodes into HostedProblem through decoding::parse and then
 * decoding::value. Missing or null top-level members fall back to defaults, and unknown members
 * are ignored. A member of the wrong type, a status that is not a whole number in the qint64
 * range, or an incomplete stepUp object makes decoding throw DecodingError.
 */
#include "hosted/client/HostedProblem.h"
#include "hosted/json/JSONDecoding.h"

#include <QtTest>

using namespace veltrune;

namespace {

// Parsing and decoding are chained, so a failure in either step surfaces as a DecodingError from
// this one call.
HostedProblem decodeProblem(const char* json) { return decoding::value<HostedProblem>(decoding::parse(json)); }

} // namespace

class HostedProblemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyEnvelopeTakesDefaults() {
        const HostedProblem problem = decodeProblem("{}");
        // With no members given, the status is 0 and the code is request_failed.
        QCOMPARE(problem, (HostedProblem::withCode(0, QStringLiteral("request_failed"))));
    }

    void nullMembersTakeDefaults() {
        const HostedProblem problem = decodeProblem(
            "{\"status\": null, \"code\": null, \"detail\": null, \"requestId\": null, \"stepUp\": null}");
        // A null member is treated like a missing one, so every member ends up at its default and
        // the result equals a default-constructed problem.
        QCOMPARE(problem, HostedProblem{});
    }

    void fullEnvelope() {
        // The unknown extra member is ignored rather than rejected, while every known member is
        // read, including stepUp's optional refused.
        const HostedProblem problem = decodeProblem(
            "{\"status\": 403, \"code\": \"step_up_required\", \"detail\": \"d\", \"requestId\": \"r\", \"extra\": [1],"
            " \"stepUp\": {\"operation\": \"account.delete\", \"accepted\": [\"passkey\", \"totp\"],"
            " \"windowSeconds\": 300, \"elevates\": true, \"refused\": \"not from here\"}}");
        const HostedProblem expected{
            .status = 403,
            .code = QStringLiteral("step_up_required"),
            .detail = QStringLiteral("d"),
            .requestId = QStringLiteral("r"),
            .stepUp =
                StepUpRequirement{
                    .operation = QStringLiteral("account.delete"),
                    .accepted = {QStringLiteral("passkey"), QStringLiteral("totp")},
                    .windowSeconds = 300,
                    .elevates = true,
                    .refused = QStringLiteral("not from here"),
                },
        };
        QCOMPARE(problem, expected);
    }

    // Inside stepUp, an empty accepted list is valid and refused may be left out.
    void stepUpWithoutRefusedOrWithEmptyAccepted() {
        const HostedProblem problem = decodeProblem(
            "{\"stepUp\": {\"operation\": \"o\", \"accepted\": [], \"windowSeconds\": 60, \"elevates\": false}}");
        QVERIFY(problem.stepUp);
        QVERIFY(problem.stepUp->accepted.empty());
        QVERIFY(!problem.stepUp->refused);
    }

    // The status follows the integer rules of every record.
    void statusWrittenWithFractionOrExponent_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("status");
        // A number counts as an integer when its value is whole, however it is written: 404.0 and
        // 4.29e2 decode to 404 and 429.
        QTest::addRow("fraction part") << QByteArray("{\"status\": 404.0}") << qint64(404);
        QTest::addRow("exponent") << QByteArray("{\"status\": 4.29e2}") << qint64(429);
    }
    void statusWrittenWithFractionOrExponent() {
        QFETCH(QByteArray, json);
        QFETCH(qint64, status);
        QCOMPARE(decodeProblem(json.constData()).status, status);
    }

    void malformedEnvelopesFail_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addRow("status as text") << QByteArray("{\"status\": \"400\"}");
        QTest::addRow("status with a fraction") << QByteArray("{\"status\": 400.5}");
        // The limits are exact: one below the smallest qint64, and 2^63, one above the largest,
        // both fail.
        QTest::addRow("status below the 64-bit range") << QByteArray("{\"status\": -9223372036854775809}");
        QTest::addRow("status above the 64-bit range") << QByteArray("{\"status\": 9223372036854775808.0}");
        QTest::addRow("code as number") << QByteArray("{\"code\": 7}");
        QTest::addRow("detail as object") << QByteArray("{\"detail\": {}}");
        QTest::addRow("requestId as bool") << QByteArray("{\"requestId\": true}");
        QTest::addRow("not an object") << QByteArray("[]");
        QTest::addRow("not JSON") << QByteArray("<html>");
        // Inside stepUp, operation, accepted, windowSeconds and elevates are required, and a null
        // accepted is not read as an empty list.
        QTest::addRow("stepUp without windowSeconds")
            << QByteArray("{\"stepUp\": {\"operation\": \"o\", \"accepted\": [], \"elevates\": false}}");
        QTest::addRow("stepUp without operation")
            << QByteArray("{\"stepUp\": {\"accepted\": [], \"windowSeconds\": 1, \"elevates\": false}}");
        QTest::addRow("stepUp with null accepted") << QByteArray(
            "{\"stepUp\": {\"operation\": \"o\", \"accepted\": null, \"windowSeconds\": 1, \"elevates\": false}}");
        QTest::addRow("stepUp with a number in accepted") << QByteArray(
            "{\"stepUp\": {\"operation\": \"o\", \"accepted\": [1], \"windowSeconds\": 1, \"elevates\": false}}");
        QTest::addRow("stepUp with elevates as text") << QByteArray(
            "{\"stepUp\": {\"operation\": \"o\", \"accepted\": [], \"windowSeconds\": 1, \"elevates\": \"yes\"}}");
        QTest::addRow("stepUp with refused as number") << QByteArray(
            "{\"stepUp\": {\"operation\": \"o\", \"accepted\": [], \"windowSeconds\": 1, \"elevates\": true, "
            "\"refused\": 3}}");
        // stepUp must be an object: text is rejected, while null is read as absent.
        QTest::addRow("stepUp as text") << QByteArray("{\"stepUp\": \"passkey\"}");
    }
    void malformedEnvelopesFail() {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decoding::value<HostedProblem>(decoding::parse(json)));
    }
};

QTEST_GUILESS_MAIN(HostedProblemTest)
#include "tst_HostedProblem.moc"
