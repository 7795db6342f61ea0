/*
 * Serves a scripted hosted service from memory. Each request reaches handle, which parses any JSON
 * body, lets route choose a handler by path segments and method, and then has record log the
 * exchange with secrets masked. Health, the release manifest, "/_sim/" test calls and the sign-in
 * calls need no token. Every other "/v1/" call needs a live bearer token whose session names the
 * user, and some of those first pass a step-up check. Users, sessions, machines and per-account
 * records live in containers owned by this object, and lookups return pointers into them.
 */
#include "tests/support/hostedsim/HostedSim.h"

#include "tests/support/hostedsim/SimJSON.h"

#include <QRandomGenerator>

namespace veltrune::test {

using namespace simjson;

namespace {

// Members whose values never reach the log.
bool isSecret(const std::string& key) {
    // Matched by exact member name at any depth: "code" and "response" are hidden wherever they
    // appear, and a member under any other name is logged as is.
    return key == "password" || key == "accessToken" || key == "refreshToken" || key == "token" ||
           key == "code" || key == "stepUpReceipt" || key == "response";
}

// Rebuilds the JSON, replacing the value of each secret member with "***" whatever its type, and
// recursing through objects and arrays. Scalars and null come back unchanged. For example,
// {"email":"a","password":"x","items":[{"token":"t"}]} becomes
// {"email":"a","password":"***","items":[{"token":"***"}]}.
nlohmann::json masked(const nlohmann::json& json) {
    if (json.is_object()) {
        nlohmann::json copy = nlohmann::json::object();
        for (const auto& [key, value] : json.items()) {
            copy[key] = isSecret(key) ? nlohmann::json("***") : masked(value);
        }
        return copy;
    }
    if (json.is_array()) {
        nlohmann::json copy = nlohmann::json::array();
        for (const nlohmann::json& element : json) {
            copy.push_back(masked(element));
        }
        return copy;
    }
    return json;
}

// Splits on '/', drops the empty pieces left by leading, trailing or doubled slashes, and
// percent-decodes the rest. For example, "/v1/machines/m%201/" gives ["v1","machines","m 1"].
QStringList segments(const QByteArray& path) {
    QStringList parts;
    for (const QByteArray& part : path.split('/')) {
        if (!part.isEmpty()) {
            parts.append(QUrl::fromPercentEncoding(part));
        }
    }
    return parts;
}

} // namespace

HostedSim::HostedSim(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    m_server = std::make_unique<SimHTTPServer>(
        m_options.port, [this](const Request& request) { return handle(request); }, this);
    // The file is opened for appending, so lines from earlier runs stay. If it cannot be opened
    // there is only a warning: record then skips the file but still keeps the in-memory log.
    if (!m_options.logPath.isEmpty()) {
        m_logFile.setFileName(m_options.logPath);
        if (!m_logFile.open(QIODevice::WriteOnly | QIODevice::Append)) {
            qWarning("hostedsim: cannot write the log %s", qPrintable(m_options.logPath));
        }
    }
}

HostedSim::~HostedSim() = default;

// Walks the mailbox from its newest entry, so a resent link wins over the first one. The address
// matches regardless of case, and nullopt means nothing was sent to it.
std::optional<QString> HostedSim::confirmationLink(const QString& email) const {
    for (auto message = m_mailbox.rbegin(); message != m_mailbox.rend(); ++message) {
        if (message->first.compare(email, Qt::CaseInsensitive) == 0) {
            return message->second;
        }
    }
    return std::nullopt;
}

bool HostedSim::claimPairing() {
    // The code most recently put on show, of whichever account.
    User* owner = nullptr;
    Pairing* newest = nullptr;
    // The unclaimed pairing with the latest expiry counts as the newest. Claimed pairings are
    // skipped, so a second claim finds nothing until a new code is created. Because the comparison
    // is strict, an equal expiry keeps the earlier user.
    for (User& user : m_users) {
        Account& account = accountOf(user);
        if (account.pairing && !account.pairing->claimed &&
            (newest == nullptr || account.pairing->expiresAt > newest->expiresAt)) {
            owner = &user;
            newest = &*account.pairing;
        }
    }
    if (newest == nullptr) {
        return false;
    }
    // Claiming also activates the pairing and signs a phone in as its owner: a new session with
    // fresh random tokens valid for an hour. "/_sim/state" then counts it among the owner's active
    // sessions.
    newest->claimed = true;
    newest->activated = true;
    Session phone;
    phone.id = nextId("sess");
    phone.userId = owner->id;
    phone.accessToken = randomText(40);
    phone.refreshToken = randomText(40);
    phone.accessExpiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
    phone.deviceId = nextId("device");
    phone.deviceName = QStringLiteral("iPhone");
    phone.platform = QStringLiteral("ios");
    phone.createdAt = QDateTime::currentDateTimeUtc();
    m_sessions.push_back(phone);
    return true;
}

SimHTTPServer::Response HostedSim::handle(const Request& request) {
    nlohmann::json body = nullptr;
    if (!request.body.isEmpty()) {
        // Parsing without exceptions turns bad input into a discarded value rather than a throw.
        // Such a body is refused with 400 before routing and logged with no user and no body. An
        // empty body reaches route as JSON null.
        body = nlohmann::json::parse(request.body.toStdString(), nullptr, false);
        if (body.is_discarded()) {
            const Response refused = problem(400, "invalid_request", QStringLiteral("The body is not JSON."));
            record(request, refused, std::nullopt, nullptr);
            return refused;
        }
    }
    // route fills this once a bearer token resolves to a session, so the log names the user even
    // when the call is then refused.
    std::optional<QString> userId;
    const Response response = route(request, body, userId);
    record(request, response, userId, body);
    return response;
}

void HostedSim::record(const Request& request, const Response& response, const std::optional<QString>& userId,
                       const nlohmann::json& body) {
    // The log's own reads and the agent's health probe would drown the rest.
    if (request.path.startsWith("/_sim/requests") || request.path == "/api/health/") {
        return;
    }
    // The masked body goes both into the file line, which adds a UTC time, and into the in-memory
    // log served by "/_sim/requests". The file is flushed after every line so it can be read while
    // the server runs.
    LoggedRequest logged{request.method, request.path, response.status, userId, masked(body)};
    if (m_logFile.isOpen()) {
        const nlohmann::json line = {
            {"time", time(QDateTime::currentDateTimeUtc())},
            {"method", text(QString::fromUtf8(request.method))},
            {"path", text(QString::fromUtf8(request.path))},
            {"status", response.status},
            {"user", userId ? nlohmann::json(text(*userId)) : nlohmann::json(nullptr)},
            {"body", logged.body},
        };
        m_logFile.write(QByteArray::fromStdString(line.dump()) + '\n');
        m_logFile.flush();
    }
    m_log.push_back(std::move(logged));
}

// Checks run in a fixed order: tokenless paths, then "/_sim/", then the tokenless "/v1/account"
// POSTs, and only then the bearer token. A "/v1/" path without a valid token gets 401 even when no
// handler exists for it; a valid token on an unknown path gets 404.
SimHTTPServer::Response HostedSim::route(const Request& request, const nlohmann::json& body,
                                         std::optional<QString>& userId) {
    const QByteArray& method = request.method;
    const QStringList parts = segments(request.path);

    // Without a token.
    if (request.path == "/health" && method == "GET") {
        return answer({{"ok", true},
                       {"service", "veltrune-hosted"},
                       {"emailDeliveryConfigured", m_options.emailDelivery},
                       {"version", "scripted"}});
    }
    if (request.path == "/api/health/" && method == "GET") {
        return agentHealth();
    }
    if (request.path == "/downloads/latest.json" && method == "GET") {
        return releaseManifest();
    }
    if (parts.value(0) == QLatin1String("_sim")) {
        // The rest of the path is joined back, so "/_sim/pairing/claim" gives "pairing/claim". Any
        // other POST here falls through to scriptCall.
        const QString what = parts.mid(1).join(QLatin1Char('/'));
        if (what == QLatin1String("mailbox") && method == "GET") {
            nlohmann::json messages = nlohmann::json::array();
            for (const auto& [to, link] : m_mailbox) {
                messages.push_back({{"to", text(to)}, {"link", text(link)}});
            }
            return answer(messages);
        }
        if (what == QLatin1String("pairing/claim") && method == "POST") {
            return claimPairing() ? answer({{"claimed", true}})
                                  : problem(409, "no_pairing", QStringLiteral("No pairing code is on show."));
        }
        if (what == QLatin1String("requests") && method == "GET") {
            nlohmann::json lines = nlohmann::json::array();
            for (const LoggedRequest& logged : m_log) {
                lines.push_back(
                    {{"method", text(QString::fromUtf8(logged.method))},
                     {"path", text(QString::fromUtf8(logged.path))},
                     {"status", logged.status},
                     {"user", logged.userId ? nlohmann::json(text(*logged.userId)) : nlohmann::json(nullptr)},
                     {"body", logged.body}});
            }
            return answer(lines);
        }
        if (what == QLatin1String("state") && method == "GET") {
            nlohmann::json users = nlohmann::json::array();
            for (const User& user : m_users) {
                // operator[] inserts an empty Account for a user who has none yet, so that user
                // shows a null pairing.
                const Account& account = m_accounts[user.id];
                nlohmann::json pairing = nullptr;
                if (account.pairing) {
                    pairing = {{"claimed", account.pairing->claimed},
                               {"activated", account.pairing->activated}};
                }
                int sessions = 0;
                // Counts sessions that are not revoked. Access-token expiry is not checked here,
                // so an expired session still counts.
                for (const Session& session : m_sessions) {
                    sessions += session.userId == user.id && !session.revokedAt ? 1 : 0;
                }
                users.push_back({{"id", text(user.id)},
                                 {"email", text(user.email)},
                                 {"displayName", text(user.displayName)},
                                 {"confirmed", user.confirmed},
                                 {"activeSessions", sessions},
                                 {"pairing", pairing}});
            }
            nlohmann::json machines = nlohmann::json::array();
            for (const Machine& machine : m_machines) {
                machines.push_back(machineRecord(machine));
                // ownerId is added to the machine's wire record only in this check view.
                machines.back()["ownerId"] = text(machine.ownerId);
            }
            return answer({{"users", users}, {"machines", machines}});
        }
        if (what == QLatin1String("agent/enroll") && method == "POST") {
            return agentEnroll(body);
        }
        if (what == QLatin1String("agent/unenroll") && method == "POST") {
            return agentUnenroll(body);
        }
        if (method == "POST") {
            return scriptCall(what, body);
        }
        return problem(404, "not_found", QStringLiteral("No such call."));
    }
    if (parts.value(0) != QLatin1String("v1")) {
        return problem(404, "not_found", QStringLiteral("No such call."));
    }
    const QString area = parts.value(1);
    // For example, "/v1/account/password/request-reset" gives area "account" and call
    // "password/request-reset".
    const QString call = parts.mid(2).join(QLatin1Char('/'));
    if (area == QLatin1String("account") && method == "POST") {
        if (call == QLatin1String("register")) {
            return registerAccount(body);
        }
        if (call == QLatin1String("verify-email")) {
            return verifyEmail(body);
        }
        if (call == QLatin1String("resend-verification")) {
            return resendVerification(body);
        }
        if (call == QLatin1String("login")) {
            // A login body that carries "challengeId" answers a second-factor challenge rather
            // than starting a new sign-in.
            return member(body, "challengeId") ? secondFactorAnswer(body) : login(body);
        }
        if (call == QLatin1String("refresh")) {
            return refresh(body);
        }
        if (call == QLatin1String("password/request-reset")) {
            // Accepted with 202 whatever the address; nothing else happens.
            return answer({{"accepted", true}}, 202);
        }
    }

    // Everything else is the signed-in user's.
    Session* session = sessionForToken(request.header("Authorization"));
    if (session == nullptr) {
        return problem(401, "authentication_required", QStringLiteral("Sign in again."));
    }
    // Set before the user lookup, so a 401 for a session whose user is gone is still logged under
    // that user.
    userId = session->userId;
    User* user = userById(session->userId);
    if (user == nullptr) {
        return problem(401, "authentication_required", QStringLiteral("Sign in again."));
    }
    if (area == QLatin1String("account")) {
        if (call == QLatin1String("logout") && method == "POST") {
            return logout(*session);
        }
        if (call == QLatin1String("security") && method == "GET") {
            return security(*user);
        }
        if (call == QLatin1String("sessions/detail") && method == "GET") {
            return sessionList(*session);
        }
        if (call == QLatin1String("sessions/revoke-others") && method == "POST") {
            return revokeOtherSessions(*session);
        }
        // Matches DELETE "/v1/account/sessions/<id>" by segments because the id varies;
        // parts.value(3) is the already-decoded id.
        if (parts.value(2) == QLatin1String("sessions") && parts.size() == 4 && method == "DELETE") {
            // stepUpRefusal holds a response only when the call must be refused, so the handler
            // runs only when it is empty.
            if (std::optional<Response> refused = stepUpRefusal(request, "account.session_revoke")) {
                return *refused;
            }
            return revokeSession(*session, parts.value(3));
        }
        if (call == QLatin1String("phone-pairings") && method == "POST") {
            if (std::optional<Response> refused = stepUpRefusal(request, "account.phone_pairing")) {
                return *refused;
            }
            return createPairing(*user);
        }
        if (call == QLatin1String("phone-pairings/status") && method == "GET") {
            return pairingStatus(*user);
        }
        if (call == QLatin1String("notification-settings") && method == "GET") {
            return notificationSettings(*user);
        }
        if (call == QLatin1String("notification-settings") && method == "PUT") {
            return changeNotificationSettings(*user, body);
        }
        // Every method on "telegram/..." goes to telegram with the segments after "telegram".
        if (parts.value(2) == QLatin1String("telegram")) {
            return telegram(request, *user, parts.mid(3));
        }
        if (call == QLatin1String("step-up") && method == "POST") {
            return stepUp(body);
        }
        if (call == QLatin1String("step-up/complete") && method == "POST") {
            return stepUpComplete(body);
        }
        if (parts.value(2) == QLatin1String("passkeys")) {
            return problem(400, "passkeys_unavailable", QStringLiteral("Passkeys are not offered here."));
        }
    }
    if (area == QLatin1String("machines")) {
        // "/v1/machines" alone lists the machines; any deeper path goes to machineCall with the
        // segments after "machines".
        if (parts.size() == 2 && method == "GET") {
            return machineList(*user);
        }
        return machineCall(request, *user, parts.mid(2), body);
    }
    if (area == QLatin1String("provider-installations")) {
        return providerInstallationCall(request, *user, parts.mid(2), body);
    }
    if (area == QLatin1String("machine-enrollments") && parts.value(2) == QLatin1String("tokens")) {
        // Only creating a token (a POST with no further segment) needs step-up. Other calls on
        // tokens go straight to setupCommands.
        if (parts.size() == 3 && method == "POST") {
            if (std::optional<Response> refused = stepUpRefusal(request, "machine.enrollment_token")) {
                return *refused;
            }
        }
        return setupCommands(request, *user, parts.mid(3), body);
    }
    return problem(404, "not_found", QStringLiteral("No such call."));
}

// Takes the text after the seven-character "Bearer " prefix, trimmed, and compares it with each
// session's access token. The prefix check is case-sensitive. A revoked session and an expired
// token both match nothing, so both end in the same 401.
HostedSim::Session* HostedSim::sessionForToken(const QByteArray& authorization) {
    if (!authorization.startsWith("Bearer ")) {
        return nullptr;
    }
    const QString token = QString::fromUtf8(authorization.mid(7)).trimmed();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (Session& session : m_sessions) {
        if (session.accessToken == token && !session.revokedAt && session.accessExpiresAt > now) {
            return &session;
        }
    }
    return nullptr;
}

HostedSim::User* HostedSim::userById(const QString& id) {
    for (User& user : m_users) {
        if (user.id == id) {
            return &user;
        }
    }
    return nullptr;
}

// The address matches regardless of case, so "A@x" and "a@x" name the same user.
HostedSim::User* HostedSim::userByEmail(const QString& email) {
    for (User& user : m_users) {
        if (user.email.compare(email, Qt::CaseInsensitive) == 0) {
            return &user;
        }
    }
    return nullptr;
}

// A machine owned by someone else is not found, exactly as if it did not exist.
HostedSim::Machine* HostedSim::machineOf(const User& user, const QString& id) {
    for (Machine& machine : m_machines) {
        if (machine.id == id && machine.ownerId == user.id) {
            return &machine;
        }
    }
    return nullptr;
}

// One counter serves every prefix, so ids are unique across kinds: "sess-1", then "device-2".
QString HostedSim::nextId(const char* prefix) {
    return QLatin1String(prefix) + QLatin1Char('-') + QString::number(++m_counter);
}

QString HostedSim::randomText(int length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString result;
    result.reserve(length);
    for (int index = 0; index < length; ++index) {
        // sizeof counts the terminating NUL, so subtracting one keeps each index within the 62
        // letters and digits.
        result.append(QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof(alphabet) - 1))]));
    }
    return result;
}

SimHTTPServer::Response HostedSim::agentHealth() const {
    if (m_options.agentState.isEmpty()) {
        return problem(404, "not_found", QStringLiteral("No agent here."));
    }
    // The state file is read on every probe, so the answer follows changes to it. No file
    // configured gives 404, and a state that did not load gives 503.
    const SimAgentState state = SimAgentState::load(m_options.agentState);
    if (!state.loaded) {
        return problem(503, "not_running", QStringLiteral("The agent service is stopped."));
    }
    return answer({{"ok", true},
                   {"service", "veltrune-agent"},
                   {"version", "1.4.2"},
                   {"build", 142},
                   {"connectivity", state.enrolled ? "online" : "offline"}});
}

} // namespace veltrune::test
