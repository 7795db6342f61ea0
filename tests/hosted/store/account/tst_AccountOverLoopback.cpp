/*
 * Runs the password sign-in with a second factor against a LoopbackHTTPServer, so requests go
 * through the real HTTP transport and the answers are parsed from the wire. The server answers the
 * login path three times in order: a challenge, a 401 refusing the first code, then a session. The
 * test checks the store after each step, then the method and headers of all three requests and the
 * bodies of the first and third.
 */
#include "hosted/client/HostedAPI.h"
#include "tests/hosted/store/account/AccountTesting.h"
#include "tests/support/LoopbackHTTPServer.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::account;

namespace {

QByteArray text(const nlohmann::json& json) {
    return QByteArray::fromStdString(json.dump());
}

} // namespace

// The password sign-in with a second factor over the real transport.
class AccountOverLoopbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void signInThroughASecondFactor();
};

void AccountOverLoopbackTest::signInThroughASecondFactor() {
    LoopbackHTTPServer server;
    // The fixture's hosted client points at this server instead of a fake transport.
    StoreFixture fixture(server);
    prepare(fixture);
    const LoopbackHTTPServer::Headers json{{"Content-Type", "application/json"}};
    // Each answerOnce is used by one request, in the order queued.
    server.answerOnce("/v1/account/login", 200, challengeAnswer(), json);
    server.answerOnce("/v1/account/login", 401, problemAnswer(401, QStringLiteral("second_factor_invalid")), json);
    server.answerOnce("/v1/account/login", 200, sessionAnswer(), json);

    TestStore& store = fixture.store();
    // Keep connecting this computer out of the picture.
    store.setEnrollment(EnrollmentState::working());
    store.setPhase(AppPhase::setup);
    store.setStep(SetupStep::account);
    store.setAccountMode(AccountMode::signIn);
    // The address is trimmed in the sent body; the trailing space of the password is kept.
    store.setEmail(QStringLiteral(" ada@example.com\n"));
    store.setPassword(QStringLiteral("correct horse "));

    runTask(store.signIn());
    // challengeAnswer mirrors challenge(), so the decoded challenge must equal it exactly.
    QCOMPARE(store.accountStage(), AccountStage::secondFactor(challenge()));

    runTask(store.submitSecondFactor(StepUpProof::totp(QStringLiteral("000000"))));
    // A refused code keeps the same challenge, so the user can retry, and shows the problem as the
    // account error.
    QCOMPARE(store.accountStage(), AccountStage::secondFactor(challenge()));
    QCOMPARE(store.error(StoreArea::account),
             std::optional(problem(401, QStringLiteral("second_factor_invalid")).copy(QStringLiteral("this Mac"))));

    runTask(store.submitSecondFactor(StepUpProof::totp(QStringLiteral("123456"))));
    QCOMPARE(store.user(), std::optional(StoreFixture::defaultUser()));
    // The stored session equals sessionFor(), so the answer's extra expiresIn member left no
    // trace.
    QCOMPARE(fixture.api->session(), std::optional(sessionFor()));
    QCOMPARE(store.accountStage(), AccountStage::form());
    QCOMPARE(store.step(), SetupStep::thisMac);
    QVERIFY(store.errors().isEmpty());

    std::vector<LoopbackHTTPServer::Request> logins;
    for (const auto& request : server.received()) {
        if (request.target == "/v1/account/login") {
            logins.push_back(request);
        }
    }
    // Exactly three login requests: password, refused code, accepted code.
    QCOMPARE(logins.size(), std::size_t(3));
    for (const auto& request : logins) {
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Authorization"), QByteArray());
        QCOMPARE(request.header("Idempotency-Key"), QByteArray());
        QCOMPARE(request.header("Content-Type"), QByteArray("application/json"));
    }
    nlohmann::json password = deviceFields();
    password["email"] = "ada@example.com";
    password["password"] = "correct horse ";
    QCOMPARE(text(nlohmann::json::parse(logins[0].body.toStdString())), text(password));
    nlohmann::json second = deviceFields();
    second["challengeId"] = "challenge-1";
    second["proof"] = {{"kind", "totp"}, {"code", "123456"}};
    // The second-factor body carries the challenge id and the proof with the device fields, but no
    // address or password.
    QCOMPARE(text(nlohmann::json::parse(logins[2].body.toStdString())), text(second));
}

QTEST_GUILESS_MAIN(AccountOverLoopbackTest)
#include "tst_AccountOverLoopback.moc"
