#pragma once

#include "tests/support/hostedsim/SimAgentState.h"
#include "tests/support/hostedsim/SimHTTPServer.h"

#include <QDateTime>
#include <QFile>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace veltrune::test {

// A scripted stand-in for the hosted Veltrune service: one in-memory service that answers the
// calls the setup store makes (health, accounts and e-mail confirmation, sign-in and session
// renewal, machines and their enrollment, telemetry, keep-awake, providers, phone pairing,
// signed-in devices, setup commands, the Telegram link, notification settings, sign-out) with
// the records' wire shapes, and keeps a log of what it was asked.
//
// Besides the service's own paths it answers a few of its own under "/_sim/", for tests and
// for the agent stand-in:
//   GET  /_sim/mailbox           the confirmation e-mails sent: [{"to", "link"}]
//   POST /_sim/pairing/claim     a phone claims the pairing code on show (409 when none)
//   GET  /_sim/requests          the request log (as written to the log file)
//   GET  /_sim/state             users, machines and the pairing, for checks
//   POST /_sim/agent/enroll      the agent stand-in enrolls with an access token
//   POST /_sim/agent/unenroll    the agent stand-in gives its machine up
//   POST /_sim/script            what the service asks and offers from now on (HostedSimScript.cpp):
//                                {"stepUp": bool, "secondFactor": bool, "release": "0.2.0"}
//   POST /_sim/telegram/claim    a Telegram account claims the newest pending link (409 when none)
//   POST /_sim/sessions          one more signed-in device of the newest account: {"deviceName", "platform"}
//   POST /_sim/sessions/end      every session ends, as when the account is signed out elsewhere
// and the local agent service's health, "/api/health/", while the agent stand-in runs, so one
// port serves both.
//
// Not a security boundary: it listens on 127.0.0.1 only, keeps everything in memory and
// writes no secret to its log (passwords and tokens are masked).
class HostedSim : public QObject {
    Q_OBJECT

public:
    struct Options {
        // 0: a free port.
        quint16 port = 0;
        // Where each request goes as one JSON line; empty: nowhere.
        QString logPath;
        // The agent stand-in's state file, for "/api/health/"; empty: no local agent.
        QString agentState;
        // Whether "/health" says that e-mail can be sent (and so accounts can be created).
        bool emailDelivery = true;
    };

    struct LoggedRequest {
        QByteArray method;
        QByteArray path;
        int status = 0;
        // The signed-in user the request was made as, when it carried a valid token.
        std::optional<QString> userId;
        // The JSON body with its secrets masked (null when there was none).
        nlohmann::json body;
    };

    explicit HostedSim(Options options, QObject* parent = nullptr);
    ~HostedSim() override;

    bool isListening() const { return m_server->isListening(); }
    QUrl origin() const { return m_server->origin(); }

    // The confirmation link last sent to the address.
    std::optional<QString> confirmationLink(const QString& email) const;
    // A phone claims the pairing code on show and signs in; false when none is on show.
    bool claimPairing();
    const std::vector<LoggedRequest>& requests() const { return m_log; }
    // The authenticator code that answers a second factor or a step-up while the script asks for
    // them; any other code is refused.
    static constexpr const char* rightCode = "246810";

    // Answers one request as if it had come over the socket.
    SimHTTPServer::Response handle(const SimHTTPServer::Request& request);

private:
    using Request = SimHTTPServer::Request;
    using Response = SimHTTPServer::Response;

    struct User {
        QString id;
        QString email;
        QString password;
        QString displayName;
        bool confirmed = false;
        QString confirmationToken;
    };
    struct Session {
        QString id;
        QString userId;
        QString accessToken;
        QString refreshToken;
        QDateTime accessExpiresAt;
        QString deviceId;
        QString deviceName;
        QString platform;
        QDateTime createdAt;
        std::optional<QDateTime> revokedAt;
        int revision = 1;
    };
    struct Machine {
        QString id;
        QString ownerId;
        QString name;
        QString installationId;
        int revision = 1;
        QString availability = QStringLiteral("online");
        QDateTime lastSeenAt;
        // Keep-awake: until when, and why.
        std::optional<QDateTime> awakeUntil;
        QString awakeReason;
        int keepAwakeRevision = 1;
        int telemetryRevision = 1;
        int sentinelRevision = 1;
        std::map<QString, int> authRevisions;
        // Provider installations whose sign-in was started from the app.
        std::map<QString, bool> signingIn;
    };
    struct Pairing {
        QString claim;
        QDateTime expiresAt;
        bool claimed = false;
        bool activated = false;
    };
    struct SetupCommand {
        QString id;
        QString machineName;
        std::optional<QString> platform;
        QDateTime createdAt;
        QDateTime expiresAt;
        QString state = QStringLiteral("pending");
        int revision = 1;
    };
    struct TelegramPairing {
        QString id;
        QString state = QStringLiteral("pending");
        QDateTime expiresAt;
        QString verification;
        // Set once a Telegram account claimed the link.
        bool claimed = false;
    };
    // What the service asks for and offers, set through "/_sim/script".
    struct Script {
        // Creating a phone pairing or a setup command, and signing a device out, ask to confirm
        // it's you, answered by an authenticator code.
        bool stepUp = false;
        // Signing in asks for an authenticator code as its second step.
        bool secondFactor = false;
        // The release on offer at "/downloads/latest.json".
        QString release = QStringLiteral("0.1.0");
    };
    // Everything one account keeps besides its user and sessions.
    struct Account {
        std::optional<Pairing> pairing;
        std::vector<SetupCommand> setupCommands;
        int setupCommandsRevision = 1;
        std::vector<TelegramPairing> telegramPairings;
        bool telegramConnected = false;
        bool notificationsEnabled = true;
        std::map<QString, bool> notificationKinds;
        int notificationsRevision = 1;
    };

    Response route(const Request& request, const nlohmann::json& body, std::optional<QString>& userId);
    void record(const Request& request, const Response& response, const std::optional<QString>& userId,
                const nlohmann::json& body);

    // Account, sessions and the calls under "/v1/account".
    Response registerAccount(const nlohmann::json& body);
    Response verifyEmail(const nlohmann::json& body);
    Response resendVerification(const nlohmann::json& body);
    Response login(const nlohmann::json& body);
    Response refresh(const nlohmann::json& body);
    Response logout(Session& session);
    Response security(const User& user);
    Response sessionList(const Session& session);
    Response revokeSession(const Session& session, const QString& id);
    Response revokeOtherSessions(const Session& session);
    Response createPairing(const User& user);
    Response pairingStatus(const User& user);
    Response notificationSettings(const User& user);
    Response changeNotificationSettings(const User& user, const nlohmann::json& body);
    Response telegram(const Request& request, const User& user, const QStringList& rest);
    // The challenge: granted at once unless the script asks for step-up.
    Response stepUp(const nlohmann::json& body);

    // What the script adds (HostedSimScript.cpp).
    Response scriptCall(const QString& what, const nlohmann::json& body);
    Response releaseManifest() const;
    // The refusal of a call that needs a confirmation and came without a valid receipt.
    std::optional<Response> stepUpRefusal(const Request& request, const char* operation);
    Response stepUpComplete(const nlohmann::json& body);
    // The second step of a sign-in: the challenge, and its answer.
    Response secondFactorChallenge(const User& user);
    Response secondFactorAnswer(const nlohmann::json& body);
    bool claimTelegram();
    bool addSession(const nlohmann::json& body);

    // Machines, their operations and providers, and setup commands.
    Response machineList(const User& user);
    Response machineCall(const Request& request, const User& user, const QStringList& rest,
                         const nlohmann::json& body);
    Response providerInstallationCall(const Request& request, const User& user, const QStringList& rest,
                                      const nlohmann::json& body);
    Response setupCommands(const Request& request, const User& user, const QStringList& rest,
                           const nlohmann::json& body);
    Response agentEnroll(const nlohmann::json& body);
    Response agentUnenroll(const nlohmann::json& body);
    Response agentHealth() const;

    // Records.
    nlohmann::json sessionRecord(const Session& session) const;
    nlohmann::json userRecord(const User& user) const;
    nlohmann::json machineRecord(const Machine& machine) const;
    nlohmann::json telemetryRecord(const Machine& machine) const;
    nlohmann::json keepAwakeRecord(const Machine& machine) const;
    nlohmann::json opsRecord(const Machine& machine) const;
    nlohmann::json providersRecord(const Machine& machine) const;
    nlohmann::json authRecord(const Machine& machine, const QString& providerId) const;
    nlohmann::json telegramPairingRecord(const TelegramPairing& pairing) const;

    Session& startSession(const User& user, const nlohmann::json& body);
    Session* sessionForToken(const QByteArray& authorization);
    User* userById(const QString& id);
    User* userByEmail(const QString& email);
    Machine* machineOf(const User& user, const QString& id);
    Account& accountOf(const User& user) { return m_accounts[user.id]; }
    QString nextId(const char* prefix);
    static QString randomText(int length);

    Options m_options;
    std::unique_ptr<SimHTTPServer> m_server;
    QFile m_logFile;
    std::vector<LoggedRequest> m_log;
    std::vector<User> m_users;
    std::vector<Session> m_sessions;
    std::vector<Machine> m_machines;
    std::map<QString, Account> m_accounts;
    std::vector<std::pair<QString, QString>> m_mailbox;
    Script m_script;
    // Pending step-up challenges and the receipts not yet used.
    std::vector<QString> m_stepUpChallenges;
    std::vector<QString> m_receipts;
    // Pending second steps of sign-in: challenge id to user id.
    std::map<QString, QString> m_signInChallenges;
    int m_counter = 0;
};

} // namespace veltrune::test
