/*
 * Simulates the hosted service's account calls for tests, keeping all state in HostedSim members:
 * users in m_users, sessions in m_sessions, queued mail in m_mailbox and per-user Account records
 * reached through accountOf. Each handler checks its input, changes that state in place and
 * returns either answer() with JSON or problem() with a status, code and message. Confirmation
 * links are queued in m_mailbox instead of being sent, so a test reads the token there and passes
 * it to verifyEmail before login can succeed. Settings and sessions carry revision counters that
 * go up on changes, and changeNotificationSettings refuses a write whose expectedRevision is
 * stale.
 */
#include "tests/support/hostedsim/HostedSim.h"

#include "tests/support/hostedsim/SimJSON.h"

// The account's calls: creating it, confirming its address, signing in and out, renewing a
// session, the security summary, signed-in devices, phone pairing, notification settings, the
// Telegram link and step-up confirmations.
namespace veltrune::test {

using namespace simjson;

namespace {

// The order here sets the order of preferences in notificationSettings, and the same array is
// returned as supportedKinds.
const std::array<const char*, 3> availabilityKinds = {"machine.offline", "machine.asleep", "machine.online"};

// The Telegram account that claims a link.
const nlohmann::json telegramIdentity = {{"id", "7001"}, {"name", "Ada L."}, {"username", "ada_l"}};

bool plausibleEmail(const QString& email) {
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    return at > 0 && email.indexOf(QLatin1Char('.'), at) > at + 1 && !email.endsWith(QLatin1Char('.'));
}

} // namespace

// Public view of a user; the password and confirmation token are left out.
nlohmann::json HostedSim::userRecord(const User& user) const {
    return {{"id", text(user.id)}, {"email", text(user.email)}, {"displayName", text(user.displayName)}};
}

// Requires session.userId to name a user in m_users, because the find_if result is dereferenced
// directly to embed that user's record.
nlohmann::json HostedSim::sessionRecord(const Session& session) const {
    const auto user = std::find_if(m_users.begin(), m_users.end(), [&session](const User& candidate) {
        return candidate.id == session.userId;
    });
    return {{"accessToken", text(session.accessToken)},
            {"refreshToken", text(session.refreshToken)},
            {"accessExpiresAt", time(session.accessExpiresAt)},
            {"sessionId", text(session.id)},
            {"user", userRecord(*user)}};
}

// Returns a reference to the stored copy so callers can read it, such as through sessionRecord.
// Because value_or evaluates its argument first, nextId("device") is called even when the body
// supplies a deviceId.
HostedSim::Session& HostedSim::startSession(const User& user, const nlohmann::json& body) {
    Session session;
    session.id = nextId("sess");
    session.userId = user.id;
    session.accessToken = randomText(40);
    session.refreshToken = randomText(40);
    // One hour, the same lifetime refresh gives a renewed access token.
    session.accessExpiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
    session.deviceId = member(body, "deviceId").value_or(nextId("device"));
    session.deviceName = member(body, "deviceName").value_or(QStringLiteral("Unknown device"));
    session.platform = member(body, "platform").value_or(QStringLiteral("web"));
    session.createdAt = QDateTime::currentDateTimeUtc();
    m_sessions.push_back(session);
    return m_sessions.back();
}

// Email delivery is checked before any validation, so a disabled mailer gives 503 even for bad
// input. A confirmed owner of the address gets 409. An unconfirmed one is overwritten with the new
// password, name and token, so registering twice reissues the link and the earlier token stops
// matching.
SimHTTPServer::Response HostedSim::registerAccount(const nlohmann::json& body) {
    if (!m_options.emailDelivery) {
        return problem(503, "email_delivery_unavailable", QStringLiteral("Email can't be sent right now."));
    }
    const QString email = member(body, "email").value_or(QString()).trimmed();
    const QString password = member(body, "password").value_or(QString());
    const QString name = member(body, "displayName").value_or(QString()).trimmed();
    if (!plausibleEmail(email) || password.size() < 8 || name.isEmpty()) {
        return problem(422, "validation_failed", QStringLiteral("Check the name, email and password."));
    }
    User* user = userByEmail(email);
    if (user != nullptr && user->confirmed) {
        return problem(409, "email_taken", QStringLiteral("An account with this email exists."));
    }
    if (user == nullptr) {
        m_users.push_back(User{nextId("user"), email, {}, {}, false, {}});
        user = &m_users.back();
    }
    user->password = password;
    user->displayName = name;
    user->confirmationToken = randomText(40);
    // The link is queued with its address, and this queue is the only place a test can read the
    // token.
    m_mailbox.emplace_back(email, QStringLiteral("veltrune://verify-email?token=") + user->confirmationToken);
    return answer({{"status", "verification_sent"}}, 202);
}

// An empty token never matches, even a user whose token is empty. The token is not cleared, so the
// same link verifies again with success.
SimHTTPServer::Response HostedSim::verifyEmail(const nlohmann::json& body) {
    const QString token = member(body, "token").value_or(QString());
    for (User& user : m_users) {
        if (!token.isEmpty() && user.confirmationToken == token) {
            user.confirmed = true;
            return answer({{"verified", true}});
        }
    }
    return problem(400, "account_token_invalid", QStringLiteral("This link is no longer valid."));
}

// Answers 202 whether the address is unknown, confirmed or pending. Only a pending user gets mail,
// and it reuses the existing token instead of issuing a new one.
SimHTTPServer::Response HostedSim::resendVerification(const nlohmann::json& body) {
    User* user = userByEmail(member(body, "email").value_or(QString()).trimmed());
    if (user != nullptr && !user->confirmed) {
        m_mailbox.emplace_back(user->email,
                               QStringLiteral("veltrune://verify-email?token=") + user->confirmationToken);
    }
    return answer({{"status", "verification_sent"}}, 202);
}

// Unknown email and wrong password share one 401. The 403 for an unconfirmed address comes only
// after the password matches. With the script's second factor on, no session is started here.
SimHTTPServer::Response HostedSim::login(const nlohmann::json& body) {
    User* user = userByEmail(member(body, "email").value_or(QString()).trimmed());
    if (user == nullptr || user->password != member(body, "password").value_or(QString())) {
        return problem(401, "invalid_credentials", QStringLiteral("The email or password is wrong."));
    }
    if (!user->confirmed) {
        return problem(403, "email_verification_required", QStringLiteral("Confirm your email first."));
    }
    if (m_script.secondFactor) {
        return secondFactorChallenge(*user);
    }
    return answer(sessionRecord(startSession(*user, body)));
}

// Both tokens rotate, so presenting the old refresh token again gives 401. Revoked sessions and an
// empty token never match.
SimHTTPServer::Response HostedSim::refresh(const nlohmann::json& body) {
    const QString token = member(body, "refreshToken").value_or(QString());
    for (Session& session : m_sessions) {
        if (!token.isEmpty() && session.refreshToken == token && !session.revokedAt) {
            session.accessToken = randomText(40);
            session.refreshToken = randomText(40);
            session.accessExpiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
            return answer(sessionRecord(session));
        }
    }
    return problem(401, "invalid_refresh_token", QStringLiteral("Sign in again."));
}

// The session stays in m_sessions with revokedAt set, so sessionList still shows it. Unlike
// revokeSession, this does not raise its revision.
SimHTTPServer::Response HostedSim::logout(Session& session) {
    session.revokedAt = QDateTime::currentDateTimeUtc();
    return answer(nlohmann::json::object());
}

// Counts the user's unrevoked sessions, including those whose access token has expired; every
// other field is a fixed value.
SimHTTPServer::Response HostedSim::security(const User& user) {
    int active = 0;
    for (const Session& session : m_sessions) {
        active += session.userId == user.id && !session.revokedAt ? 1 : 0;
    }
    return answer({{"revision", "1"},
                   {"secondFactorEnabled", false},
                   {"passkeys", nlohmann::json::array()},
                   {"totp", nullptr},
                   {"recoveryCodes", {{"total", 0}, {"remaining", 0}}},
                   {"passwordHashUpgrade", "current"},
                   {"activeSessionCount", active}});
}

// Lists all of the owner's sessions, revoked ones included. expiresAt is createdAt plus 30 days,
// unrelated to the access token, and lastActiveAt is always the current time. Only the calling
// session has current true and revocable false, and pushEnabled is true only for platform "ios".
SimHTTPServer::Response HostedSim::sessionList(const Session& current) {
    nlohmann::json sessions = nlohmann::json::array();
    for (const Session& session : m_sessions) {
        if (session.userId != current.userId) {
            continue;
        }
        sessions.push_back({{"id", text(session.id)},
                            {"deviceId", text(session.deviceId)},
                            {"deviceName", text(session.deviceName)},
                            {"platform", text(session.platform)},
                            {"createdAt", time(session.createdAt)},
                            {"expiresAt", time(session.createdAt.addDays(30))},
                            {"revokedAt", optionalTime(session.revokedAt)},
                            {"current", session.id == current.id},
                            {"revision", std::to_string(session.revision)},
                            {"risk",
                             {{"signals", nlohmann::json::array()},
                              {"lastActiveAt", time(QDateTime::currentDateTimeUtc())},
                              {"secondFactorUsed", false}}},
                            {"pushEnabled", session.platform == QLatin1String("ios")},
                            {"revocable", session.id != current.id}});
    }
    return answer({{"revision", "1"}, {"sessions", sessions}, {"truncated", false}});
}

// Asking to revoke the current session or another user's session gives the same 404 as an unknown
// id. An already revoked session matches again and gets a new timestamp and revision.
SimHTTPServer::Response HostedSim::revokeSession(const Session& current, const QString& id) {
    for (Session& session : m_sessions) {
        if (session.id == id && session.userId == current.userId && session.id != current.id) {
            session.revokedAt = QDateTime::currentDateTimeUtc();
            ++session.revision;
            return answer(nlohmann::json::object());
        }
    }
    return problem(404, "not_found", QStringLiteral("No such session."));
}

// Already revoked sessions are skipped, so the count covers only new revocations. With a current
// session, one revoked earlier and one active, the answer is 1.
SimHTTPServer::Response HostedSim::revokeOtherSessions(const Session& current) {
    int revoked = 0;
    for (Session& session : m_sessions) {
        if (session.userId == current.userId && session.id != current.id && !session.revokedAt) {
            session.revokedAt = QDateTime::currentDateTimeUtc();
            ++session.revision;
            ++revoked;
        }
    }
    return answer({{"revoked", revoked}});
}

// Replaces any earlier pairing for the account; the new claim lasts 300 seconds and both flags
// start false.
SimHTTPServer::Response HostedSim::createPairing(const User& user) {
    Account& account = accountOf(user);
    account.pairing = Pairing{randomText(32), QDateTime::currentDateTimeUtc().addSecs(300), false, false};
    return answer({{"claim", text(account.pairing->claim)}, {"expiresAt", time(account.pairing->expiresAt)}});
}

// With no pairing yet, both flags report false.
SimHTTPServer::Response HostedSim::pairingStatus(const User& user) {
    const Account& account = accountOf(user);
    const bool claimed = account.pairing && account.pairing->claimed;
    const bool activated = account.pairing && account.pairing->activated;
    return answer({{"claimed", claimed}, {"activated", activated}});
}

// Kinds with no stored value report as disabled, and style is always null.
SimHTTPServer::Response HostedSim::notificationSettings(const User& user) {
    Account& account = accountOf(user);
    nlohmann::json preferences = nlohmann::json::array();
    for (const char* kind : availabilityKinds) {
        const auto found = account.notificationKinds.find(QLatin1String(kind));
        preferences.push_back({{"kind", kind},
                               {"enabled", found != account.notificationKinds.end() && found->second},
                               {"style", nullptr}});
    }
    return answer({{"revision", std::to_string(account.notificationsRevision)},
                   {"enabled", account.notificationsEnabled},
                   {"preferences", preferences},
                   {"supportedKinds", availabilityKinds}});
}

// expectedRevision is required: member returns an empty optional when it is absent, which never
// equals the number text, so that also gives 409. Non-boolean values are ignored, and the revision
// still goes up when nothing changed. A kind outside availabilityKinds is stored but never
// reported.
SimHTTPServer::Response HostedSim::changeNotificationSettings(const User& user, const nlohmann::json& body) {
    Account& account = accountOf(user);
    if (member(body, "expectedRevision") != QString::number(account.notificationsRevision)) {
        return problem(409, "revision_conflict", QStringLiteral("The settings changed."));
    }
    if (const auto enabled = body.find("enabled"); enabled != body.end() && enabled->is_boolean()) {
        account.notificationsEnabled = enabled->get<bool>();
    }
    if (const auto preferences = body.find("preferences");
        preferences != body.end() && preferences->is_array()) {
        for (const nlohmann::json& preference : *preferences) {
            const std::optional<QString> kind = member(preference, "kind");
            const auto enabled = preference.find("enabled");
            if (kind && enabled != preference.end() && enabled->is_boolean()) {
                account.notificationKinds[*kind] = enabled->get<bool>();
            }
        }
    }
    ++account.notificationsRevision;
    return notificationSettings(user);
}

// The identity appears only once the pairing is claimed, and the link's start parameter is the
// pairing id.
nlohmann::json HostedSim::telegramPairingRecord(const TelegramPairing& pairing) const {
    return {{"id", text(pairing.id)},
            {"state", text(pairing.state)},
            {"expiresAt", time(pairing.expiresAt)},
            {"verification", text(pairing.verification)},
            {"identity", pairing.claimed ? telegramIdentity : nlohmann::json(nullptr)},
            {"url", "https://t.me/VeltruneScriptedBot?start=" + text(pairing.id)}};
}

// Routes on rest and the method: GET or DELETE with an empty rest act on the link itself, POST
// "pairings" creates one, GET "pairings/<id>" reads one, and POST "pairings/<id>/approve" or
// "reject" decides it. The connection record has a fixed id and reports connectedAt as the current
// time.
SimHTTPServer::Response HostedSim::telegram(const Request& request, const User& user,
                                            const QStringList& rest) {
    Account& account = accountOf(user);
    const QByteArray& method = request.method;
    if (rest.isEmpty() && method == "GET") {
        nlohmann::json connection = nullptr;
        if (account.telegramConnected) {
            connection = {{"id", "tgc-1"},
                          {"identity", telegramIdentity},
                          {"connectedAt", time(QDateTime::currentDateTimeUtc())},
                          {"lastUsedAt", nullptr}};
        }
        return answer({{"configured", true}, {"botUsername", "VeltruneScriptedBot"}, {"connection", connection}});
    }
    if (rest.isEmpty() && method == "DELETE") {
        account.telegramConnected = false;
        return answer(nlohmann::json::object());
    }
    // value(0) yields an empty string when rest is empty, so an empty rest with a method other
    // than GET or DELETE also ends here with 404.
    if (rest.value(0) != QLatin1String("pairings")) {
        return problem(404, "not_found", QStringLiteral("No such call."));
    }
    if (rest.size() == 1 && method == "POST") {
        TelegramPairing pairing{nextId("tg"), QStringLiteral("pending"),
                                QDateTime::currentDateTimeUtc().addSecs(600),
                                QString::number(1000 + m_counter % 9000)};
        account.telegramPairings.push_back(pairing);
        return answer(telegramPairingRecord(pairing));
    }
    // Only this account's pairings are searched. A known id with an unsupported method or path
    // length falls through to the 404 below.
    for (TelegramPairing& pairing : account.telegramPairings) {
        if (pairing.id != rest.value(1)) {
            continue;
        }
        if (rest.size() == 2 && method == "GET") {
            return answer(telegramPairingRecord(pairing));
        }
        if (rest.size() == 3 && method == "POST" &&
            (rest[2] == QLatin1String("approve") || rest[2] == QLatin1String("reject"))) {
            pairing.state =
                rest[2] == QLatin1String("approve") ? QStringLiteral("approved") : QStringLiteral("rejected");
            // Rejecting never clears an existing link, and approving an unclaimed pairing changes
            // its state without connecting.
            account.telegramConnected = account.telegramConnected || (pairing.claimed && rest[2] == QLatin1String("approve"));
            return answer(nlohmann::json::object());
        }
    }
    return problem(404, "not_found", QStringLiteral("No such pairing."));
}

// With the script's step-up on, the challenge id is recorded in m_stepUpChallenges. The reply
// echoes operation and bindingHash, accepts only TOTP with 6 digits per 30 seconds, and expires
// after 300 seconds.
SimHTTPServer::Response HostedSim::stepUp(const nlohmann::json& body) {
    if (m_script.stepUp) {
        const QString challengeId = nextId("stepup");
        m_stepUpChallenges.push_back(challengeId);
        return answer({{"challengeId", text(challengeId)},
                       {"operation", text(member(body, "operation").value_or(QString()))},
                       {"bindingHash", text(member(body, "bindingHash").value_or(QString()))},
                       {"accepted", {"totp"}},
                       {"totp", {{"digits", 6}, {"periodSeconds", 30}}},
                       {"recoveryCodeAccepted", false},
                       {"expiresAt", time(QDateTime::currentDateTimeUtc().addSecs(300))}});
    }
    // Without the script's step-up the account has nothing to confirm with: a receipt at once.
    const std::string operation = text(member(body, "operation").value_or(QStringLiteral("scripted")));
    // Defaults to "POST" when the body names no method; the receipt expires after 300 seconds.
    const std::string verb = text(member(body, "method").value_or(QStringLiteral("POST")));
    return answer({{"receiptId", text(randomText(24))},
                   {"operation", operation},
                   {"method", verb},
                   {"expiresAt", time(QDateTime::currentDateTimeUtc().addSecs(300))}});
}

} // namespace veltrune::test
