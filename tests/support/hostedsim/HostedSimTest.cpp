#include "tests/support/hostedsim/HostedSim.h"
#include "hosted/client/HostedAPI.h"
#include "hosted/client/Sleep.h"
#include "hosted/client/URLSessionTransport.h"
#include "hosted/local/ProcessAgentControl.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"
#include "tests/support/hostedsim/SimAgentState.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Shared by every test that creates the account; confirmationLink is looked up by this address.
const QString email = QStringLiteral("ada@example.com");
const QString password = QStringLiteral("correct horse battery");

// status stays 0 when no HTTP status arrived, as after the 10-second timeout; body is a discarded
// value when the reply was not JSON.
struct Reply {
    int status = 0;
    nlohmann::json body;
};

// One request to the service over real HTTP.
Reply call(const QUrl& origin, const QByteArray& method, const QString& path,
           const nlohmann::json& body = nullptr, const QString& token = {}, const QByteArray& receipt = {}) {
    // A new manager for each call, so nothing carries over from one call to the next.
    QNetworkAccessManager network;
    // The path is appended as text to the origin, so it must start with a slash.
    QNetworkRequest request(QUrl(origin.toString() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    if (!token.isEmpty()) {
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    }
    if (!receipt.isEmpty()) {
        request.setRawHeader("x-step-up-receipt", receipt);
    }
    // sendCustomRequest accepts any verb, DELETE included; a null body sends no bytes rather than
    // the text "null".
    QNetworkReply* reply = network.sendCustomRequest(
        request, method, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
    // The local loop makes the call blocking: it ends on the finished signal or after 10 seconds,
    // whichever comes first.
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Parsing without exceptions turns an empty or non-JSON reply into a discarded value, so the
    // status checks still run.
    result.body = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    return result;
}

// The store on fakes, except that it talks to the scripted service over real HTTP and to the
// scripted agent through the real agent control, and sleeps for real (the confirmation pause).
class SimStore {
public:
    // Replaces the fixture's API with a real one aimed at the sim's origin, and its agent control
    // with the process-based one on the laid-out home and the sim's port, before the store's
    // environment is taken from the fixture.
    explicit SimStore(HostedSim& sim, const SimAgentHome& home) {
        fixture.api = std::make_shared<HostedAPI>(sim.origin(), std::make_unique<URLSessionTransport>(),
                                                  fixture.vault, fixture.defaults, fixture.clock.function());
        fixture.realAgent = std::make_shared<ProcessAgentControl>(
            AgentHome{home.dataHome().toStdString(), home.configHome().toStdString()}, sim.origin().port(),
            home.systemctl());
        fixture.passkeys->available = false;
        Environment environment = fixture.environment();
        environment.sleep = [](double seconds, CancelToken token) {
            return veltrune::sleep(seconds, std::move(token));
        };
        // Built last, from the adjusted environment.
        store = std::make_unique<TestStore>(environment);
    }

    StoreFixture fixture;
    std::unique_ptr<TestStore> store;
};

// Signs up and confirms the address, as the mail's link does.
void confirmedAccount(HostedSim& sim) {
    // Statuses are not checked here; a failed step shows up later as a refused sign-in.
    const QUrl origin = sim.origin();
    call(origin, "POST", QStringLiteral("/v1/account/register"),
         {{"email", email.toStdString()}, {"password", password.toStdString()}, {"displayName", "Ada"}});
    // Dereferenced directly: registration must have produced a link for this address.
    const QString link = *sim.confirmationLink(email);
    call(origin, "POST", QStringLiteral("/v1/account/verify-email"),
         {{"token", link.mid(link.indexOf(QLatin1Char('=')) + 1).toStdString()}});
}

// Counts logged requests matching both the method and the exact path, such as the single logout
// expected after sign-out.
int countOf(const std::vector<HostedSim::LoggedRequest>& log, const QByteArray& method,
            const QByteArray& path) {
    return static_cast<int>(
        std::count_if(log.begin(), log.end(), [&](const HostedSim::LoggedRequest& request) {
            return request.method == method && request.path == path;
        }));
}

} // namespace

class HostedSimTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test starts from a new sim whose state file lies in the agent home; layOut uses the
    // simulator program named by the environment and reports why it failed.
    void init() {
        QVERIFY(m_folder.isValid());
        m_home = SimAgentHome{m_folder.path() + QStringLiteral("/home")};
        // No log path here; theLogKeepsNoSecrets passes one as the second option.
        m_sim = std::make_unique<HostedSim>(HostedSim::Options{0, {}, m_home.stateFile(), true});
        QVERIFY(m_sim->isListening());
        QString failure;
        QVERIFY2(m_home.layOut(qEnvironmentVariable("VELTRUNE_HOSTEDSIM"), m_sim->origin(), &failure),
                 qPrintable(failure));
    }
    // Destroying the sim between tests keeps accounts and sessions from leaking into the next
    // test.
    void cleanup() { m_sim.reset(); }

    // The whole account as the store lives it: sign-up, confirmation through the link, this
    // Mac's enrollment, the machine's views, pairing a phone, the devices and sign-out.
    void theStoreWalksTheWholeAccount() {
        SimStore sim(*m_sim, m_home);
        TestStore& store = *sim.store;

        // Health first: the store learns that sign-up is open and that the service is reachable.
        runTask(store.refreshHostedHealth());
        QCOMPARE(store.signUpAvailable(), std::optional<bool>(true));
        QCOMPARE(store.connection(), ConnectionState::online);

        store.setName(QStringLiteral("Ada"));
        store.setEmail(email);
        store.setPassword(password);
        // Sign-up leaves the wizard waiting on the mail; the sim exposes the link the mail would
        // carry.
        runTask(store.createAccount());
        QVERIFY(store.accountStage().is<AccountStage::ConfirmEmail>());
        const std::optional<QString> link = m_sim->confirmationLink(email);
        QVERIFY(link);
        QVERIFY(link->startsWith(QStringLiteral("veltrune://verify-email?token=")));

        // Not confirmed yet: the poll keeps waiting.
        QCOMPARE(runTask(store.checkEmailConfirmation()), false);
        QVERIFY(store.accountStage().is<AccountStage::ConfirmEmail>());

        // The link signs the waiting account in, and the wizard moves on to this Mac.
        runTask(store.handleIncoming(QUrl(*link)));
        QVERIFY(store.user());
        QCOMPARE(store.user()->email, email);
        QCOMPARE(store.user()->displayName, QStringLiteral("Ada"));
        QCOMPARE(store.step(), SetupStep::thisMac);

        // Entering the step starts the connection; the call joins it, or starts it.
        runTask(store.connectThisMac(), std::chrono::seconds(30));
        // Waits for the enrollment to leave Working before judging it; on failure the message
        // carries the failure's title and body.
        QTRY_VERIFY_WITH_TIMEOUT(!store.enrollment().is<EnrollmentState::Working>(), 30000);
        if (const auto* failed = store.enrollment().as<EnrollmentState::Failed>()) {
            QFAIL(qPrintable(QStringLiteral("this Mac did not connect: ") + failed->copy.title +
                             QLatin1Char(' ') + failed->copy.body.value_or(QString())));
        }
        QVERIFY(store.enrollment().is<EnrollmentState::Connected>());
        QVERIFY(store.machine());
        QCOMPARE(store.machine()->name, QStringLiteral("Test Mac"));
        QVERIFY(store.local() && store.local()->enrolled);
        QCOMPARE(store.local()->ownerId, std::optional<QString>(store.user()->id));
        QVERIFY(store.ops());
        QCOMPARE(store.providers().size(), std::size_t(2));
        QCOMPARE(SimAgentState::load(m_home.stateFile()).enrolled, true);

        runTask(store.refreshLocal(), std::chrono::seconds(30));
        QVERIFY2(store.agentHealth(), "the agent's health endpoint did not answer");

        // An hour of keep-awake; the ops view must then report it active.
        runTask(store.keepAwake(3600, std::nullopt));
        QCOMPARE(store.ops()->keepAwake.state.kind, QStringLiteral("active"));

        // The shown link is claimed on the sim's side as a phone would claim it, and checkPairing
        // must then report the device.
        runTask(store.showPairing());
        QVERIFY(store.pairing().link);
        QVERIFY(store.pairing().link->startsWith(QStringLiteral("veltrune://pair?v=2&s=")));
        QVERIFY(m_sim->claimPairing());
        runTask(store.checkPairing());
        QCOMPARE(store.pairing().connectedDevice, std::optional<QString>(QStringLiteral("iPhone")));

        runTask(store.loadDevices());
        QVERIFY(store.devices());
        // This Mac and the paired phone make two active devices.
        QCOMPARE(store.devices()->active().size(), std::size_t(2));

        // One setup command created, so exactly one is listed afterwards.
        runTask(store.createSetupCommand(QStringLiteral("Studio"), std::nullopt, std::nullopt, 30));
        QVERIFY(store.mintedCommand());
        QCOMPARE(store.setupCommands().size(), std::size_t(1));

        // Built before sign-out, while the store still holds the machine.
        const QByteArray machinePath = "/v1/machines/" + store.machine()->id.toUtf8();
        // Sign-out must log out once, delete this machine once, unenroll the agent and leave no
        // machine in the sim, with no account error.
        runTask(store.signOut(), std::chrono::seconds(30));
        QVERIFY(!store.user());
        QVERIFY(!store.errors().contains(StoreArea::account));
        QCOMPARE(SimAgentState::load(m_home.stateFile()).enrolled, false);
        QCOMPARE(countOf(m_sim->requests(), "POST", "/v1/account/logout"), 1);
        QCOMPARE(countOf(m_sim->requests(), "DELETE", machinePath), 1);
        // /_sim/state exposes the sim's own records, so the deletion is checked where it happened.
        const Reply machines = call(m_sim->origin(), "GET", QStringLiteral("/_sim/state"));
        QVERIFY(machines.body["machines"].empty());
    }

    // Two refusals and the code each must carry: an unconfirmed account with the right password,
    // and a confirmed account with a wrong one.
    void signInIsRefused_data() {
        QTest::addColumn<bool>("confirmed");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("code");
        QTest::addRow("not confirmed") << false << password << QStringLiteral("email_verification_required");
        QTest::addRow("wrong password")
            << true << QStringLiteral("wrong password") << QStringLiteral("invalid_credentials");
    }
    void signInIsRefused() {
        QFETCH(bool, confirmed);
        QFETCH(QString, typed);
        QFETCH(QString, code);
        const QUrl origin = m_sim->origin();
        // Registration answers 202 while the address waits for confirmation.
        QCOMPARE(call(origin, "POST", QStringLiteral("/v1/account/register"),
                      {{"email", email.toStdString()},
                       {"password", password.toStdString()},
                       {"displayName", "Ada"}})
                     .status,
                 202);
        if (confirmed) {
            const QString link = *m_sim->confirmationLink(email);
            const QString token = link.mid(link.indexOf(QLatin1Char('=')) + 1);
            QCOMPARE(call(origin, "POST", QStringLiteral("/v1/account/verify-email"),
                          {{"token", token.toStdString()}})
                         .status,
                     200);
        }
        const Reply refused = call(origin, "POST", QStringLiteral("/v1/account/login"),
                                   {{"email", email.toStdString()}, {"password", typed.toStdString()}});
        // Either 401 or 403 passes; the code tells the cases apart.
        QVERIFY(refused.status == 401 || refused.status == 403);
        // value with a default keeps a missing code from throwing; it then compares as empty.
        QCOMPARE(QString::fromStdString(refused.body.value("code", "")), code);
    }

    // What the script turns on: a second step at sign-in and a confirmation before a phone
    // pairing, each answered by the one right code; a receipt is good for one request.
    void scriptedConfirmations() {
        const QUrl origin = m_sim->origin();
        confirmedAccount(*m_sim);
        // One script call turns on both confirmations and offers a newer release; the manifest
        // must follow at once.
        QCOMPARE(call(origin, "POST", QStringLiteral("/_sim/script"),
                      {{"secondFactor", true}, {"stepUp", true}, {"release", "0.2.0"}})
                     .status,
                 200);
        QCOMPARE(call(origin, "GET", QStringLiteral("/downloads/latest.json")).body["version"], "0.2.0");

        // With secondFactor on, the right password gets 200 with a challenge instead of tokens.
        const Reply challenge = call(origin, "POST", QStringLiteral("/v1/account/login"),
                                     {{"email", email.toStdString()}, {"password", password.toStdString()}});
        QCOMPARE(challenge.status, 200);
        QCOMPARE(challenge.body["code"], "second_factor_required");
        // The second step posts to the same login path, with the challenge id and an authenticator
        // proof.
        const auto secondStep = [&](const char* code) {
            return call(origin, "POST", QStringLiteral("/v1/account/login"),
                        {{"challengeId", challenge.body["challengeId"]}, {"proof", {{"kind", "totp"}, {"code", code}}}});
        };
        // A wrong code gets 401 and leaves the challenge usable, so the right code still signs in.
        const Reply wrong = secondStep("000000");
        QCOMPARE(wrong.status, 401);
        QCOMPARE(wrong.body["code"], "second_factor_invalid");
        const Reply signedIn = secondStep(HostedSim::rightCode);
        QCOMPARE(signedIn.status, 200);
        const QString token = QString::fromStdString(signedIn.body["accessToken"]);

        const QString pairings = QStringLiteral("/v1/account/phone-pairings");
        // With stepUp on, pairing is refused and names the operation to confirm.
        const Reply refused = call(origin, "POST", pairings, nlohmann::json::object(), token);
        QCOMPARE(refused.status, 403);
        QCOMPARE(refused.body["code"], "step_up_required");
        QCOMPARE(refused.body["stepUp"]["operation"], "account.phone_pairing");
        // Starting a step-up yields a challenge only; the receipt comes from completing it.
        const Reply stepUp = call(origin, "POST", QStringLiteral("/v1/account/step-up"),
                                  {{"operation", "account.phone_pairing"}, {"bindingHash", "ab"}}, token);
        QCOMPARE(stepUp.status, 200);
        QVERIFY(stepUp.body.contains("challengeId") && !stepUp.body.contains("receiptId"));
        const auto complete = [&](const char* code) {
            return call(origin, "POST", QStringLiteral("/v1/account/step-up/complete"),
                        {{"challengeId", stepUp.body["challengeId"]}, {"proof", {{"kind", "totp"}, {"code", code}}}},
                        token);
        };
        // A wrong code gets 400, and the challenge survives for the right one.
        QCOMPARE(complete("000000").status, 400);
        const Reply receipt = complete(HostedSim::rightCode);
        QCOMPARE(receipt.status, 200);
        const QByteArray receiptId = QByteArray::fromStdString(receipt.body["receiptId"]);
        // The receipt admits one pairing request; the same receipt then meets 403 because it was
        // used up.
        QCOMPARE(call(origin, "POST", pairings, nlohmann::json::object(), token, receiptId).status, 200);
        QCOMPARE(call(origin, "POST", pairings, nlohmann::json::object(), token, receiptId).status, 403);

        // A Telegram link claimed, and a second device of the same name.
        QCOMPARE(call(origin, "POST", QStringLiteral("/_sim/telegram/claim")).status, 409);
        const Reply telegramLink =
            call(origin, "POST", QStringLiteral("/v1/account/telegram/pairings"), nlohmann::json::object(), token);
        // Now the newest pending link is claimed; reading it back shows the claimed state and the
        // identity the sim fills in.
        QCOMPARE(call(origin, "POST", QStringLiteral("/_sim/telegram/claim")).status, 200);
        const Reply claimed = call(origin, "GET",
                                   QStringLiteral("/v1/account/telegram/pairings/") +
                                       QString::fromStdString(telegramLink.body["id"]),
                                   nullptr, token);
        QCOMPARE(claimed.body["state"], "claimed");
        QCOMPARE(claimed.body["identity"]["name"], "Ada L.");
        // Two sessions with the same device name are both added and both listed.
        QCOMPARE(call(origin, "POST", QStringLiteral("/_sim/sessions"), {{"deviceName", "iPhone"}}).status, 201);
        QCOMPARE(call(origin, "POST", QStringLiteral("/_sim/sessions"), {{"deviceName", "iPhone"}}).status, 201);
        const Reply sessions = call(origin, "GET", QStringLiteral("/v1/account/sessions/detail"), nullptr, token);
        QCOMPARE(std::count_if(sessions.body["sessions"].begin(), sessions.body["sessions"].end(),
                               [](const nlohmann::json& session) { return session["deviceName"] == "iPhone"; }),
                 2);
    }

    // Renewal hands out new tokens and retires the old refresh token; calls need a valid token.
    void sessionsRenewAndEnd() {
        const QUrl origin = m_sim->origin();
        confirmedAccount(*m_sim);
        const Reply signedIn = call(origin, "POST", QStringLiteral("/v1/account/login"),
                                    {{"email", email.toStdString()}, {"password", password.toStdString()}});
        QCOMPARE(signedIn.status, 200);
        const std::string refresh = signedIn.body["refreshToken"];
        // Refresh rotates the tokens: a new access token, and the old refresh token is refused
        // with 401 afterwards.
        const Reply renewed =
            call(origin, "POST", QStringLiteral("/v1/account/refresh"), {{"refreshToken", refresh}});
        QCOMPARE(renewed.status, 200);
        QVERIFY(renewed.body["accessToken"] != signedIn.body["accessToken"]);
        QCOMPARE(
            call(origin, "POST", QStringLiteral("/v1/account/refresh"), {{"refreshToken", refresh}}).status,
            401);

        const QString oldToken = QString::fromStdString(signedIn.body["accessToken"]);
        const QString token = QString::fromStdString(renewed.body["accessToken"]);
        // The first access token stops working once renewed, while the new one is accepted.
        QCOMPARE(call(origin, "GET", QStringLiteral("/v1/machines"), nullptr, oldToken).status, 401);
        QCOMPARE(call(origin, "GET", QStringLiteral("/v1/machines"), nullptr, token).status, 200);
        // Logout ends the current session, so its token then gets 401.
        QCOMPARE(call(origin, "POST", QStringLiteral("/v1/account/logout"), nlohmann::json::object(), token)
                     .status,
                 200);
        QCOMPARE(call(origin, "GET", QStringLiteral("/v1/machines"), nullptr, token).status, 401);
    }

    void theLogKeepsNoSecrets() {
        // A sim of its own, with a log file and no state file, so only this test's request is
        // logged.
        QTemporaryDir folder;
        const QString logPath = folder.filePath(QStringLiteral("requests.jsonl"));
        HostedSim sim(HostedSim::Options{0, logPath, {}, true});
        call(sim.origin(), "POST", QStringLiteral("/v1/account/register"),
             {{"email", email.toStdString()}, {"password", password.toStdString()}, {"displayName", "Ada"}});
        QCOMPARE(sim.requests().size(), std::size_t(1));
        // The password is masked in the in-memory log and absent from the file, while the path is
        // written.
        QVERIFY(sim.requests()[0].body["password"] == "***");
        QFile log(logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray written = log.readAll();
        QVERIFY(written.contains("/v1/account/register"));
        QVERIFY(!written.contains(password.toUtf8()));
    }

    void requestsAreTakenWhole_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<bool>("tooLarge");
        QTest::addColumn<QByteArray>("body");
        // No blank line yet, so nothing is taken and nothing refused.
        QTest::addRow("head incomplete")
            << QByteArray("GET /health HTTP/1.1\r\n") << false << false << QByteArray();
        // The body is shorter than the 5 bytes declared, so the request waits for more.
        QTest::addRow("body incomplete") << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 5\r\n\r\nab")
                                         << false << false << QByteArray();
        // A lower-case header name is read too; the body "ab" is taken and the following "GET"
        // stays in the buffer.
        QTest::addRow("whole") << QByteArray("POST /x HTTP/1.1\r\ncontent-length: 2\r\n\r\nabGET") << true
                               << false << QByteArray("ab");
        // Negative, oversized and non-decimal lengths are refused outright instead of being waited
        // on.
        QTest::addRow("negative length")
            << QByteArray("POST /x HTTP/1.1\r\nContent-Length: -4\r\n\r\n") << false << true << QByteArray();
        QTest::addRow("length past the limit")
            << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 99999999999\r\n\r\n") << false << true
            << QByteArray();
        QTest::addRow("length not a number")
            << QByteArray("POST /x HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n") << false << true << QByteArray();
    }
    void requestsAreTakenWhole() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, taken);
        QFETCH(bool, tooLarge);
        QFETCH(QByteArray, body);
        bool refused = false;
        // take removes a taken request's bytes from its argument.
        const std::optional<SimHTTPServer::Request> request = SimHTTPServer::take(bytes, refused);
        QCOMPARE(request.has_value(), taken);
        QCOMPARE(refused, tooLarge);
        if (request) {
            QCOMPARE(request->body, body);
            // What follows the request stays for the next one.
            QCOMPARE(bytes, QByteArray("GET"));
        }
    }

    // A request line that is not UTF-8 still leaves a log that is JSON.
    void theLogStaysJSONForAnyRequestLine() {
        // Handled directly, not over the network, so invalid UTF-8 in the method and path reaches
        // the log as it is.
        m_sim->handle(SimHTTPServer::Request{"G\xff", "/\xc3\x28", {}, {}, {}});
        const SimHTTPServer::Response log =
            m_sim->handle(SimHTTPServer::Request{"GET", "/_sim/requests", {}, {}, {}});
        QCOMPARE(log.status, 200);
        // A discarded parse would mean the log endpoint produced invalid JSON.
        QVERIFY(!nlohmann::json::parse(log.body.toStdString(), nullptr, false).is_discarded());
    }

    void claimingWithoutACodeOnShowIsRefused() {
        // No pairing link was shown, so the sim has nothing to claim and answers 409.
        QCOMPARE(
            call(m_sim->origin(), "POST", QStringLiteral("/_sim/pairing/claim"), nlohmann::json::object())
                .status,
            409);
    }

    // The app runs agent commands side by side (its status poll while a folder is approved):
    // every folder approved stays approved however the commands interleave.
    void agentCommandsSideBySideLoseNoChange() {
        QTemporaryDir folder;
        const QString stateFile = folder.filePath(QStringLiteral("state.json"));
        // Starts from an empty saved state.
        QVERIFY(SimAgentState().save(stateFile));
        std::vector<std::unique_ptr<QProcess>> commands;
        // Twelve approvals, each beside a status command, all started before any is awaited: 24
        // processes contend for the state file.
        constexpr int approved = 12;
        for (int index = 0; index < approved; ++index) {
            for (const QStringList& command :
                 {QStringList{QStringLiteral("approve"), QStringLiteral("/work/folder-%1").arg(index)},
                  QStringList{QStringLiteral("status")}}) {
                auto process = std::make_unique<QProcess>();
                process->start(qEnvironmentVariable("VELTRUNE_HOSTEDSIM"),
                               QStringList{QStringLiteral("agent"), QStringLiteral("--state"), stateFile,
                                           QStringLiteral("--origin"), m_sim->origin().toString()} +
                                   command);
                commands.push_back(std::move(process));
            }
        }
        for (const auto& process : commands) {
            // Each must finish within 60 seconds and exit 0; a lock that timed out would show as
            // exit code 1.
            QVERIFY(process->waitForFinished(60000));
            QCOMPARE(process->exitCode(), 0);
        }
        // Twelve scopes remain only if no command wrote back a state read before another's
        // approval.
        QCOMPARE(SimAgentState::load(stateFile).scopes.size(), std::size_t(approved));
    }

    // The program as the walk and the README start it.
    void theProgramPrintsItsOriginAndEnvironment() {
        QTemporaryDir folder;
        QProcess program;
        // Port 0, with the agent home in a temporary folder.
        program.start(qEnvironmentVariable("VELTRUNE_HOSTEDSIM"),
                      {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--agent-home"),
                       folder.filePath(QStringLiteral("home"))});
        QVERIFY(program.waitForStarted());
        // The first line printed is the origin.
        QTRY_VERIFY_WITH_TIMEOUT(program.canReadLine(), 10000);
        const QUrl origin(QString::fromUtf8(program.readLine()).trimmed());
        QCOMPARE(origin.scheme(), QStringLiteral("http"));
        // Environment lines follow; waits for the config home line, then reads everything there
        // is.
        QTRY_VERIFY_WITH_TIMEOUT(
            program.bytesAvailable() > 0 && program.peek(4096).contains("XDG_CONFIG_HOME="), 10000);
        const QByteArray environment = program.readAll();
        QVERIFY(environment.contains("VELTRUNE_TEST_SYSTEMCTL="));
        // The announced agent health port is the service's own port, and /api/health/ answers on
        // the same origin below.
        QVERIFY(environment.contains("VELTRUNE_TEST_AGENT_HEALTH_PORT=" + QByteArray::number(origin.port())));
        const Reply health = call(origin, "GET", QStringLiteral("/health"));
        QCOMPARE(health.status, 200);
        QVERIFY(health.body["ok"] == true);
        QVERIFY(call(origin, "GET", QStringLiteral("/api/health/")).body["service"] == "veltrune-agent");
        // The program lays out the agent home at start, install record included.
        QVERIFY(
            QFileInfo(folder.filePath(QStringLiteral("home/.local/share/veltrune/install.json"))).isFile());
        // Ended explicitly; it must exit within 5 seconds.
        program.terminate();
        QVERIFY(program.waitForFinished(5000));
    }

private:
    // Created once with the test object, so each init lays out the home at the same path.
    QTemporaryDir m_folder;
    SimAgentHome m_home;
    std::unique_ptr<HostedSim> m_sim;
};

// Runs the tests without a GUI application; the moc include supplies the Q_OBJECT code for a class
// defined in a .cpp file.
QTEST_GUILESS_MAIN(HostedSimTest)
#include "HostedSimTest.moc"
