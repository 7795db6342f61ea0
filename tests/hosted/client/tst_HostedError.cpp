/*
 * Tests HostedError. from_data builds rows of thrown exceptions, each paired with the HostedError
 * that from must map it to, and from checks each row. Network error codes sort into cancelled,
 * offline and unreachable. Decoding failures become invalidResponse. Keychain failures fold into a
 * problem with status 0 and code keychain_unavailable, whatever the OS status. Anything else
 * becomes an agent error carrying its text. The remaining slots check the keychain copy shown to
 * users, that only problems carry status and code, and how equality treats the payload.
 */
#include "hosted/client/Cancelled.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/HostedSession.h"
#include "hosted/client/KeychainError.h"
#include "hosted/client/TransportError.h"
#include "hosted/json/JSONDecoding.h"

#include <QtTest>

#include <stdexcept>

using namespace veltrune;

// Lets QTest::addColumn and QFETCH carry these types in data rows.
Q_DECLARE_METATYPE(std::exception_ptr)
Q_DECLARE_METATYPE(veltrune::HostedError)

namespace veltrune {
// How QCOMPARE prints a HostedError that differs.
char* toString(const HostedError& error) { return qstrdup(error.what()); }
} // namespace veltrune

namespace {

// Wraps a value as a real thrown exception, so from sees the same exception_ptr a failing call
// would produce.
template <typename E>
std::exception_ptr thrown(E error) {
    return std::make_exception_ptr(std::move(error));
}

// Only the network code varies between rows; the message is fixed.
std::exception_ptr transport(QNetworkReply::NetworkError code) {
    return thrown(TransportError(code, QStringLiteral("network failure")));
}

// Every field is set, including a step-up with two accepted methods, so the equality tests can
// change one field and expect a difference.
HostedProblem fullProblem() {
    return HostedProblem{
        .status = 403,
        .code = QStringLiteral("step_up_required"),
        .detail = QStringLiteral("confirm first"),
        .requestId = QStringLiteral("req-1"),
        .stepUp =
            StepUpRequirement{
                .operation = QStringLiteral("machine.credential_reissue"),
                .accepted = {QStringLiteral("passkey"), QStringLiteral("totp")},
                .windowSeconds = 300,
                .elevates = true,
                .refused = std::nullopt,
            },
    };
}

} // namespace

class HostedErrorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void from_data() {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<HostedError>("expected");

        // Both keychain rows expect this same value even though their OS statuses differ.
        const HostedError keychain =
            HostedError::problem(HostedProblem::withCode(0, QStringLiteral("keychain_unavailable")));

        // A HostedError passes through from unchanged, step-up details included.
        QTest::addRow("hosted error unchanged") << thrown(HostedError::problem(fullProblem()))
                                                << HostedError::problem(fullProblem());
        QTest::addRow("hosted agent unchanged") << thrown(HostedError::agent("x")) << HostedError::agent("x");
        // Our own Cancelled and an aborted request both map to cancelled.
        QTest::addRow("our cancellation") << thrown(Cancelled()) << HostedError::cancelled();
        QTest::addRow("aborted request") << transport(QNetworkReply::OperationCanceledError) << HostedError::cancelled();
        // These codes count as being offline rather than as a server that cannot be reached.
        QTest::addRow("network failure") << transport(QNetworkReply::TemporaryNetworkFailureError)
                                         << HostedError::offline();
        QTest::addRow("network session failed") << transport(QNetworkReply::NetworkSessionFailedError)
                                                << HostedError::offline();
        QTest::addRow("background not allowed") << transport(QNetworkReply::BackgroundRequestNotAllowedError)
                                                 << HostedError::offline();
        // Time-outs, lookup, refusal, closing, TLS, proxy, redirect and unknown network failures
        // all map to unreachable.
        QTest::addRow("time-out") << transport(QNetworkReply::TimeoutError) << HostedError::unreachable();
        QTest::addRow("host not found") << transport(QNetworkReply::HostNotFoundError) << HostedError::unreachable();
        QTest::addRow("refused") << transport(QNetworkReply::ConnectionRefusedError) << HostedError::unreachable();
        QTest::addRow("closed") << transport(QNetworkReply::RemoteHostClosedError) << HostedError::unreachable();
        QTest::addRow("tls") << transport(QNetworkReply::SslHandshakeFailedError) << HostedError::unreachable();
        QTest::addRow("proxy") << transport(QNetworkReply::ProxyConnectionRefusedError) << HostedError::unreachable();
        QTest::addRow("redirects") << transport(QNetworkReply::TooManyRedirectsError) << HostedError::unreachable();
        QTest::addRow("unknown network") << transport(QNetworkReply::UnknownNetworkError)
                                         << HostedError::unreachable();
        QTest::addRow("decoding error") << thrown(DecodingError("missing")) << HostedError::invalidResponse();
        // A raw nlohmann type_error that is not wrapped in DecodingError still maps to
        // invalidResponse.
        QTest::addRow("raw JSON type error") << thrown(nlohmann::json::type_error::create(302, "type must be string", nullptr))
                                             << HostedError::invalidResponse();

        // Captures the real exception from decoding a session whose accessToken is a number
        // instead of a string.
        std::exception_ptr decodingFailure;
        try {
            HostedSession::decode(decoding::parse("{\"accessToken\": 1}"));
        } catch (...) {
            decodingFailure = std::current_exception();
        }
        QTest::addRow("a record that does not decode") << decodingFailure << HostedError::invalidResponse();
        QTest::addRow("keychain unreadable") << thrown(KeychainError::unreadable(-25308)) << keychain;
        QTest::addRow("keychain unwritable") << thrown(KeychainError::unwritable(-2070)) << keychain;
        // The message is kept verbatim, newline included.
        QTest::addRow("anything else") << thrown(std::runtime_error("launchctl: no such job\nexit 3"))
                                       << HostedError::agent("launchctl: no such job\nexit 3");
        // A thrown int has no message, so the agent error carries an empty string.
        QTest::addRow("not an exception class") << std::make_exception_ptr(42) << HostedError::agent(QString());
    }
    void from() {
        QFETCH(std::exception_ptr, error);
        QFETCH(HostedError, expected);

        // Guards against a null row, such as decodingFailure if decode ever stopped throwing.
        QVERIFY(error);
        QCOMPARE(HostedError::from(error), expected);
    }

    // The title and body are compared in full, so the OS status -25308 cannot appear in either.
    // The fix offered is signing in again, and the copy is not informational.
    void keychainFailureNeverShowsItsStatus() {
        const ErrorCopy copy =
            HostedError::from(std::make_exception_ptr(KeychainError::unreadable(-25308))).copy("this Mac");
        QCOMPARE(copy.title, QStringLiteral("Your Keychain is locked."));
        QCOMPARE(copy.code, std::optional(QStringLiteral("keychain_unavailable")));
        QCOMPARE(copy.fix, ErrorCopy::Fix::signIn);
        QCOMPARE(copy.body, std::optional(QStringLiteral("Unlock it, then try again \u2014 or sign in again.")));
        QVERIFY(!copy.informational);
    }

    // Only a problem has a status and a code; each of the seven other kinds has neither.
    void statusAndCodeOnlyForProblems() {
        const HostedError problem = HostedError::problem(fullProblem());
        QCOMPARE(problem.status(), std::optional<std::int64_t>(403));
        QCOMPARE(problem.code(), std::optional(QStringLiteral("step_up_required")));
        for (const HostedError& other : {HostedError::agent("a"), HostedError::offline(), HostedError::unreachable(),
                                         HostedError::invalidResponse(), HostedError::signedOut(),
                                         HostedError::cancelled(), HostedError::agentMissing()}) {
            QVERIFY(!other.status());
            QVERIFY(!other.code());
        }
    }

    // Equality compares payloads: agent text, the request id, and the order of accepted step-up
    // methods all count.
    void equality() {
        QVERIFY(HostedError::agent("a") != HostedError::agent("b"));
        QVERIFY(HostedError::agent("a") == HostedError::agent("a"));
        QVERIFY(HostedError::offline() != HostedError::unreachable());
        QVERIFY(HostedError::cancelled() == HostedError::cancelled());

        HostedProblem otherRequest = fullProblem();
        otherRequest.requestId = QStringLiteral("req-2");
        QVERIFY(HostedError::problem(fullProblem()) != HostedError::problem(otherRequest));

        HostedProblem otherStepUp = fullProblem();
        otherStepUp.stepUp->accepted = {QStringLiteral("totp"), QStringLiteral("passkey")};
        QVERIFY(HostedError::problem(fullProblem()) != HostedError::problem(otherStepUp));
        QVERIFY(HostedError::problem(fullProblem()) == HostedError::problem(fullProblem()));
    }

    // KeychainErrors are equal only when both kind and OS status match; status() returns the OS
    // status unchanged.
    void keychainErrorEquality() {
        QVERIFY(KeychainError::unreadable(-25308) == KeychainError::unreadable(-25308));
        QVERIFY(KeychainError::unreadable(-25308) != KeychainError::unwritable(-25308));
        QVERIFY(KeychainError::unreadable(-25308) != KeychainError::unreadable(-25300));
        QCOMPARE(KeychainError::unwritable(-2070).status(), -2070);
    }
};

// Runs the error tests without a GUI application.
QTEST_GUILESS_MAIN(HostedErrorTest)
#include "tst_HostedError.moc"
