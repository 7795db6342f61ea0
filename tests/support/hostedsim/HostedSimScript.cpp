/*
 * Adds the scriptable side of the simulated service: scriptCall changes the shared m_script
 * switches, and the request handlers read them together with the stored challenges and receipts.
 * Step-up has two halves, where stepUpComplete trades a stored challenge plus the right
 * authenticator code for a receipt and stepUpRefusal lets one request through per receipt, using
 * it up. Sign-in's second step works the same way: secondFactorChallenge records whose sign-in a
 * challenge continues, and secondFactorAnswer trades it for a new session. claimTelegram and
 * addSession change account state as if another device had acted.
 */
#include "tests/support/hostedsim/HostedSim.h"

#include "tests/support/hostedsim/SimJSON.h"

#include <algorithm>

// What a test can ask of the service beyond its plain answers: step-up confirmations, a second
// step at sign-in, a newer release on offer, a claimed Telegram link and more signed-in devices.
namespace veltrune::test {

using namespace simjson;

namespace {

// The code of an authenticator proof ({"kind": "totp", "code": ...}); empty for any other.
QString totpCode(const nlohmann::json& body) {
    // find is only called on an object, so a null or array body counts as having no proof.
    const auto proof = body.is_object() ? body.find("proof") : body.end();
    // A proof that is missing, not an object, or of another kind yields an empty string.
    if (proof == body.end() || !proof->is_object() || member(*proof, "kind") != QStringLiteral("totp")) {
        return {};
    }
    return member(*proof, "code").value_or(QString());
}

// Removes the first element equal to value and reports whether it did, so a duplicated value can
// be taken once per copy.
template <typename Container> bool take(Container& container, const QString& value) {
    const auto found = std::find(container.begin(), container.end(), value);
    // The emptiness test refuses an empty value even if the container holds one, so a request
    // without the header cannot use up a receipt.
    if (value.isEmpty() || found == container.end()) {
        return false;
    }
    container.erase(found);
    return true;
}

} // namespace

// Routes a test-only call by its name; any unknown name gets 404.
SimHTTPServer::Response HostedSim::scriptCall(const QString& what, const nlohmann::json& body) {
    if (what == QLatin1String("script")) {
        // Each key is optional and falls back to the current value, so a body with only "release"
        // leaves stepUp and secondFactor as they were.
        m_script.stepUp = flag(body, "stepUp", m_script.stepUp);
        m_script.secondFactor = flag(body, "secondFactor", m_script.secondFactor);
        m_script.release = member(body, "release").value_or(m_script.release);
        // Echoes the whole script after the change, so the test sees the combined state.
        return answer({{"stepUp", m_script.stepUp},
                       {"secondFactor", m_script.secondFactor},
                       {"release", text(m_script.release)}});
    }
    if (what == QLatin1String("telegram/claim")) {
        return claimTelegram() ? answer({{"claimed", true}})
                               : problem(409, "no_link", QStringLiteral("No Telegram link is pending."));
    }
    if (what == QLatin1String("sessions/end")) {
        // Ends every session of every user that is not yet revoked; earlier revocations keep their
        // time and are not counted. With three sessions, one revoked before, the answer is
        // {"ended": 2}.
        int ended = 0;
        for (Session& session : m_sessions) {
            if (!session.revokedAt) {
                session.revokedAt = QDateTime::currentDateTimeUtc();
                ++ended;
            }
        }
        return answer({{"ended", ended}});
    }
    if (what == QLatin1String("sessions")) {
        // 201 on success; it fails only when no user exists yet.
        return addSession(body) ? answer({{"added", true}}, 201)
                                : problem(409, "no_account", QStringLiteral("No account to add a device to."));
    }
    return problem(404, "not_found", QStringLiteral("No such call."));
}

// The version and the package name both come from the scripted release text, so one script call
// changes both.
SimHTTPServer::Response HostedSim::releaseManifest() const {
    return answer({{"version", text(m_script.release)},
                   {"notesUrl", "https://veltrune.com/releases"},
                   {"pkg", {{"url", "https://veltrune.com/downloads/Veltrune-" + text(m_script.release) + ".pkg"}}}});
}

// Returns nothing when the request may go on. With stepUp off the receipt header is never read, so
// no receipt is used up; otherwise a matching receipt is removed and admits exactly one request.
std::optional<SimHTTPServer::Response> HostedSim::stepUpRefusal(const Request& request, const char* operation) {
    if (!m_script.stepUp || take(m_receipts, QString::fromUtf8(request.header("x-step-up-receipt")))) {
        return std::nullopt;
    }
    // The refusal names the operation the caller passed and offers only authenticator codes, with
    // a 300-second window.
    return answer({{"status", 403},
                   {"code", "step_up_required"},
                   {"detail", "Confirm it's you first."},
                   {"stepUp",
                    {{"operation", operation}, {"accepted", {"totp"}}, {"windowSeconds", 300}, {"elevates", false}}}},
                  403);
}

SimHTTPServer::Response HostedSim::stepUpComplete(const nlohmann::json& body) {
    const QString challengeId = member(body, "challengeId").value_or(QString());
    // The challenge is checked before the code, so an unknown challenge is refused even with the
    // right code.
    if (std::find(m_stepUpChallenges.begin(), m_stepUpChallenges.end(), challengeId) == m_stepUpChallenges.end()) {
        return problem(400, "step_up_challenge_invalid", QStringLiteral("This confirmation expired."));
    }
    // A wrong code leaves the challenge stored, so the caller can retry with the same challengeId.
    if (totpCode(body) != QLatin1String(rightCode)) {
        return problem(400, "step_up_invalid_proof", QStringLiteral("That code didn't work."));
    }
    // The challenge is spent only on success, so each challenge yields one receipt.
    take(m_stepUpChallenges, challengeId);
    const QString receipt = randomText(24);
    m_receipts.push_back(receipt);
    // The operation and method in the answer are fixed values, not taken from the challenge.
    return answer({{"receiptId", text(receipt)},
                   {"operation", "scripted"},
                   {"method", "POST"},
                   {"expiresAt", time(QDateTime::currentDateTimeUtc().addSecs(300))}});
}

SimHTTPServer::Response HostedSim::secondFactorChallenge(const User& user) {
    const QString challengeId = nextId("signin");
    // The map ties the new challenge id to the user whose sign-in it continues.
    m_signInChallenges[challengeId] = user.id;
    return answer({{"code", "second_factor_required"},
                   {"challengeId", text(challengeId)},
                   {"requirement", {{"required", true}, {"accepted", {"totp"}}, {"reason", "account_policy"}}},
                   {"passkeyOptions", nullptr},
                   {"expiresAt", time(QDateTime::currentDateTimeUtc().addSecs(300))}});
}

SimHTTPServer::Response HostedSim::secondFactorAnswer(const nlohmann::json& body) {
    const auto pending = m_signInChallenges.find(member(body, "challengeId").value_or(QString()));
    if (pending == m_signInChallenges.end()) {
        return problem(400, "challenge_expired", QStringLiteral("Sign in again."));
    }
    // A wrong code keeps the challenge pending, so a 401 can be followed by a retry.
    if (totpCode(body) != QLatin1String(rightCode)) {
        return problem(401, "second_factor_invalid", QStringLiteral("That code didn't work."));
    }
    // Read before the erase, while the pending entry is still valid.
    User* user = userById(pending->second);
    // Erased once the code is right, whatever the lookup finds, so each challenge signs in at most
    // once.
    m_signInChallenges.erase(pending);
    if (user == nullptr) {
        // A user that no longer exists is answered like an expired challenge.
        return problem(400, "challenge_expired", QStringLiteral("Sign in again."));
    }
    return answer(sessionRecord(startSession(*user, body)));
}

// Walks users in stored order and each user's pairings from the newest; the first pending one
// becomes claimed, so at most one pairing changes per call.
bool HostedSim::claimTelegram() {
    // The newest pending link: the one the app shows.
    for (User& user : m_users) {
        std::vector<TelegramPairing>& pairings = accountOf(user).telegramPairings;
        for (auto pairing = pairings.rbegin(); pairing != pairings.rend(); ++pairing) {
            if (pairing->state == QLatin1String("pending")) {
                // Both the state text and the claimed flag change, keeping the two in step.
                pairing->state = QStringLiteral("claimed");
                pairing->claimed = true;
                return true;
            }
        }
    }
    return false;
}

bool HostedSim::addSession(const nlohmann::json& body) {
    if (m_users.empty()) {
        return false;
    }
    Session session;
    session.id = nextId("sess");
    // The device joins the most recently added user.
    session.userId = m_users.back().id;
    session.accessToken = randomText(40);
    session.refreshToken = randomText(40);
    session.accessExpiresAt = QDateTime::currentDateTimeUtc().addSecs(3600);
    session.deviceId = nextId("device");
    // Defaults apply when the body omits deviceName or platform, so an empty body still adds a
    // phone.
    session.deviceName = member(body, "deviceName").value_or(QStringLiteral("iPhone"));
    session.platform = member(body, "platform").value_or(QStringLiteral("ios"));
    // A little older than the sessions before it, so its sign-in line differs.
    session.createdAt = QDateTime::currentDateTimeUtc().addDays(-2 - int(m_sessions.size()));
    m_sessions.push_back(session);
    return true;
}

} // namespace veltrune::test
