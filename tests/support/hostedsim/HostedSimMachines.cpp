/*
 * Simulates the hosted service's calls for machines and their add-ons. Each Machine in m_machines
 * belongs to a user through ownerId, and machineCall and providerInstallationCall route the
 * remaining path to handlers that change the machine and reply through the Record helpers.
 * Provider installations are not stored: their ids are derived as the machine id, a '-', then a
 * suffix from the fixed providerEntries table. Per-installation auth revisions and sign-in flags
 * live in maps on the machine. Most changes compare an optional expectedRevision with the relevant
 * counter and raise it, answering 409 on a mismatch. Setup commands expire lazily on each call,
 * and agent enrollment turns a valid access token into a new machine.
 */
#include "tests/support/hostedsim/HostedSim.h"

#include "tests/support/hostedsim/SimJSON.h"

// The account's machines: the list, renaming and removing, telemetry, keep-awake, the
// recovery helper, providers and their sign-in, setup commands for other computers, and the
// agent stand-in's enrollment.
namespace veltrune::test {

using namespace simjson;

namespace {

// One row per provider: suffix forms installation ids, health feeds providersRecord, and
// authStatus feeds authRecord.
struct ProviderEntry {
    const char* suffix;
    const char* providerId;
    const char* label;
    const char* health;
    const char* authStatus;
};

// Every scripted machine has the same two providers: one ready, one whose sign-in lapsed.
constexpr ProviderEntry providerEntries[] = {
    {"claude", "claude", "Claude Code", "ready", "authenticated"},
    {"codex", "codex", "Codex", "auth_required", "expired"},
};

// Reverses the id derivation by exact comparison. For machine "m1", "m1-codex" returns the codex
// row, while "m1-x" or "m2-codex" returns null.
const ProviderEntry* providerEntry(const QString& machineId, const QString& installationId) {
    for (const ProviderEntry& entry : providerEntries) {
        if (installationId == machineId + QLatin1Char('-') + QLatin1String(entry.suffix)) {
            return &entry;
        }
    }
    return nullptr;
}

// A missing expectedRevision counts as a match. A present one compares as decimal text, so "3"
// matches 3 but "03" does not.
bool revisionMatches(const nlohmann::json& body, int revision) {
    const std::optional<QString> expected = member(body, "expectedRevision");
    return !expected || *expected == QString::number(revision);
}

SimHTTPServer::Response conflict() {
    return problem(409, "revision_conflict", QStringLiteral("This changed on another device."));
}

} // namespace

// Platform is always "macos", and the revision is sent as a string.
nlohmann::json HostedSim::machineRecord(const Machine& machine) const {
    return {{"id", text(machine.id)},
            {"name", text(machine.name)},
            {"platform", "macos"},
            {"revision", std::to_string(machine.revision)},
            {"availability", text(machine.availability)},
            {"lastSeenAt", time(machine.lastSeenAt)}};
}

// Only the ids, name and revision vary; the readings are fixed. The byte counts use std::int64_t
// because 212 * 1000 * 1000 * 1000 is 212,000,000,000, far past a 32-bit int.
nlohmann::json HostedSim::telemetryRecord(const Machine& machine) const {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return {{"machineId", text(machine.id)},
            {"machineName", text(machine.name)},
            {"revision", std::to_string(machine.telemetryRevision)},
            {"powerState", "online"},
            {"expectedWakeAt", nullptr},
            {"lastSeenAt", time(now)},
            {"telemetry",
             {{"powerSource", "ac"},
              {"batteryPercent", nullptr},
              {"charging", nullptr},
              {"diskFreeBytes", std::int64_t(212) * 1000 * 1000 * 1000},
              {"diskTotalBytes", std::int64_t(494) * 1000 * 1000 * 1000},
              {"thermalState", "nominal"},
              {"temperatureCelsius", 48.5},
              {"cpuPercent", 12.0},
              {"memoryPercent", 41.0},
              {"uptimeSeconds", 86400},
              {"observedAt", time(now)}}},
            {"stale", false},
            {"telemetrySupported", true}};
}

// Active only while awakeUntil is in the future; a lapsed grant reports inactive without being
// cleared. The min and max durations match the clamp machineCall applies.
nlohmann::json HostedSim::keepAwakeRecord(const Machine& machine) const {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    nlohmann::json state = {
        {"kind", "inactive"}, {"grant", nullptr}, {"code", nullptr}, {"observedAt", time(now)}};
    if (machine.awakeUntil && *machine.awakeUntil > now) {
        state["kind"] = "active";
        state["grant"] = {{"grantedUntil", time(*machine.awakeUntil)},
                          {"scheduledWakeArmed", false},
                          {"reason", text(machine.awakeReason)}};
    }
    return {{"machineId", text(machine.id)},
            {"revision", std::to_string(machine.keepAwakeRevision)},
            {"state", state},
            {"minDurationSeconds", 900},
            {"maxDurationSeconds", 86400},
            {"keepAwakeSupported", true},
            {"scheduledWakeSupported", false}};
}

// Picks the table row by providerId and returns JSON null for an unknown one. The revision reads 1
// until reauth stores one, and a device-code challenge appears only while the installation's
// signingIn flag is true.
nlohmann::json HostedSim::authRecord(const Machine& machine, const QString& providerId) const {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const ProviderEntry& entry : providerEntries) {
        if (providerId != QLatin1String(entry.providerId)) {
            continue;
        }
        const QString installation = machine.id + QLatin1Char('-') + QLatin1String(entry.suffix);
        const auto revision = machine.authRevisions.find(installation);
        const auto signingIn = machine.signingIn.find(installation);
        nlohmann::json challenge = nullptr;
        if (signingIn != machine.signingIn.end() && signingIn->second) {
            challenge = {{"kind", "device_code"},
                         {"userCode", "WXYZ-1234"},
                         {"verificationUri", "https://example.com/device"},
                         {"verificationUriComplete", "https://example.com/device?code=WXYZ-1234"},
                         {"url", nullptr},
                         {"expiresAt", time(now.addSecs(600))}};
        }
        return {{"machineId", text(machine.id)},
                {"providerInstallationId", text(installation)},
                {"providerId", entry.providerId},
                {"displayLabel", entry.label},
                {"revision", std::to_string(revision == machine.authRevisions.end() ? 1 : revision->second)},
                {"state",
                 {{"status", entry.authStatus},
                  {"expiresAt", nullptr},
                  {"detail", nullptr},
                  {"observedAt", time(now)}}},
                {"challenge", challenge},
                {"requestId", nullptr},
                {"reauthSupported", true}};
    }
    return nullptr;
}

// Gathers telemetry, keep-awake and provider auth into one reply. In the sentinel block only the
// revision varies; lastStartedAt is always an hour before now.
nlohmann::json HostedSim::opsRecord(const Machine& machine) const {
    nlohmann::json providers = nlohmann::json::array();
    for (const ProviderEntry& entry : providerEntries) {
        providers.push_back(authRecord(machine, QLatin1String(entry.providerId)));
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return {{"telemetry", telemetryRecord(machine)},
            {"keepAwake", keepAwakeRecord(machine)},
            {"sentinel",
             {{"machineId", text(machine.id)},
              {"revision", std::to_string(machine.sentinelRevision)},
              {"presence", "running"},
              {"version", "1.4.2"},
              {"lastStartedAt", time(now.addSecs(-3600))},
              {"observedAt", time(now)},
              {"supportedCommands", {"restart_agent", "self_update"}},
              {"lastCommand", nullptr}}},
            {"providers", providers}};
}

// One entry per table row, with health taken from the table rather than from machine state.
nlohmann::json HostedSim::providersRecord(const Machine& machine) const {
    nlohmann::json providers = nlohmann::json::array();
    for (const ProviderEntry& entry : providerEntries) {
        providers.push_back({{"id", text(machine.id + QLatin1Char('-') + QLatin1String(entry.suffix))},
                             {"machineId", text(machine.id)},
                             {"providerId", entry.providerId},
                             {"displayLabel", entry.label},
                             {"health", entry.health},
                             {"observedAt", time(QDateTime::currentDateTimeUtc())},
                             {"engineVersion", "1.0.0"},
                             {"capabilities", {"chat", "sessions"}},
                             {"models", nlohmann::json::array({{{"id", "default"}, {"name", "Default"}}})}});
    }
    return providers;
}

// Only machines owned by the user, in m_machines order.
SimHTTPServer::Response HostedSim::machineList(const User& user) {
    nlohmann::json machines = nlohmann::json::array();
    for (const Machine& machine : m_machines) {
        if (machine.ownerId == user.id) {
            machines.push_back(machineRecord(machine));
        }
    }
    return answer(machines);
}

// rest[0] is the machine id, checked against the user through machineOf, and the rest is joined
// with '/' to pick the call. For example, {"m1", "telemetry", "refresh"} gives
// "telemetry/refresh".
SimHTTPServer::Response HostedSim::machineCall(const Request& request, const User& user,
                                               const QStringList& rest, const nlohmann::json& body) {
    Machine* machine = machineOf(user, rest.value(0));
    if (machine == nullptr) {
        return problem(404, "machine_not_found",
                       QStringLiteral("This computer is not shared with the account."));
    }
    const QByteArray& method = request.method;
    const QString call = rest.mid(1).join(QLatin1Char('/'));
    if (call.isEmpty() && method == "PATCH") {
        if (!revisionMatches(body, machine->revision)) {
            return conflict();
        }
        // A missing name keeps the current one, but the revision still goes up.
        machine->name = member(body, "name").value_or(machine->name);
        ++machine->revision;
        return answer(machineRecord(*machine));
    }
    if (call.isEmpty() && method == "DELETE") {
        if (!revisionMatches(body, machine->revision)) {
            return conflict();
        }
        // The id is copied first because machine points into m_machines, which erase_if changes.
        const QString id = machine->id;
        std::erase_if(m_machines, [&id](const Machine& candidate) { return candidate.id == id; });
        return answer(nlohmann::json::object());
    }
    if (call == QLatin1String("telemetry") && method == "GET") {
        return answer(opsRecord(*machine));
    }
    if (call == QLatin1String("telemetry/refresh") && method == "POST") {
        ++machine->telemetryRevision;
        return answer(telemetryRecord(*machine));
    }
    if (call == QLatin1String("providers") && method == "GET") {
        return answer(providersRecord(*machine));
    }
    if (call == QLatin1String("keep-awake") && (method == "POST" || method == "DELETE")) {
        if (!revisionMatches(body, machine->keepAwakeRevision)) {
            return conflict();
        }
        if (method == "POST") {
            // A missing or non-integer durationSeconds means 3600 seconds. The clamp turns 60 into
            // 900 and 100000 into 86400.
            const auto duration = body.is_object() ? body.find("durationSeconds") : body.end();
            const qint64 seconds =
                duration != body.end() && duration->is_number_integer() ? duration->get<qint64>() : 3600;
            machine->awakeUntil =
                QDateTime::currentDateTimeUtc().addSecs(std::clamp<qint64>(seconds, 900, 86400));
            // The reason is replaced each time, and it is empty when absent.
            machine->awakeReason = member(body, "reason").value_or(QString());
        } else {
            // DELETE clears the grant; the revision goes up on both paths.
            machine->awakeUntil.reset();
        }
        ++machine->keepAwakeRevision;
        return answer(keepAwakeRecord(*machine));
    }
    // The command body is not read; only the sentinel revision goes up before the fresh block is
    // returned.
    if (call == QLatin1String("sentinel/commands") && method == "POST") {
        ++machine->sentinelRevision;
        return answer(opsRecord(*machine)["sentinel"]);
    }
    // No state changes; the call only confirms.
    if (call == QLatin1String("credential/reissue") && method == "POST") {
        return answer({{"reissued", true}});
    }
    return problem(404, "not_found", QStringLiteral("No such call."));
}

// Searches the user's machines for one whose derived installation id matches. An unsupported call
// on a known installation gives "not_found", while an unknown installation gives
// "provider_installation_not_found".
SimHTTPServer::Response HostedSim::providerInstallationCall(const Request& request, const User& user,
                                                            const QStringList& rest,
                                                            const nlohmann::json& body) {
    const QString installation = rest.value(0);
    for (Machine& machine : m_machines) {
        const ProviderEntry* entry =
            machine.ownerId == user.id ? providerEntry(machine.id, installation) : nullptr;
        if (entry == nullptr) {
            continue;
        }
        const QString call = rest.mid(1).join(QLatin1Char('/'));
        if (call == QLatin1String("refresh") && request.method == "POST") {
            return answer(providersRecord(machine));
        }
        if (call == QLatin1String("reauth") && (request.method == "POST" || request.method == "DELETE")) {
            // try_emplace stores 1 on first use, matching authRecord's default, and keeps an
            // existing value. The reference lets the check and the increment act on the stored
            // count.
            int& revision = machine.authRevisions.try_emplace(installation, 1).first->second;
            if (!revisionMatches(body, revision)) {
                return conflict();
            }
            ++revision;
            // POST starts sign-in, so authRecord shows a challenge; DELETE ends it.
            machine.signingIn[installation] = request.method == "POST";
            return answer(authRecord(machine, QLatin1String(entry->providerId)));
        }
        return problem(404, "not_found", QStringLiteral("No such call."));
    }
    return problem(404, "provider_installation_not_found", QStringLiteral("No such provider installation."));
}

// The expiry sweep runs first on every call, so the list and revoke see current states. Only
// pending commands expire, and revoked ones stay revoked.
SimHTTPServer::Response HostedSim::setupCommands(const Request& request, const User& user,
                                                 const QStringList& rest, const nlohmann::json& body) {
    Account& account = accountOf(user);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (SetupCommand& command : account.setupCommands) {
        if (command.state == QLatin1String("pending") && command.expiresAt <= now) {
            command.state = QStringLiteral("expired");
        }
    }
    if (rest.isEmpty() && request.method == "GET") {
        nlohmann::json tokens = nlohmann::json::array();
        for (const SetupCommand& command : account.setupCommands) {
            tokens.push_back(
                {{"id", text(command.id)},
                 {"revision", std::to_string(command.revision)},
                 {"state", text(command.state)},
                 {"scope",
                  {{"machineName", text(command.machineName)},
                   {"platform", command.platform ? nlohmann::json(text(*command.platform)) : nullptr}}},
                 {"createdAt", time(command.createdAt)},
                 {"expiresAt", time(command.expiresAt)},
                 {"redeemedMachineId", nullptr}});
        }
        return answer({{"revision", std::to_string(account.setupCommandsRevision)}, {"tokens", tokens}});
    }
    if (rest.isEmpty() && request.method == "POST") {
        const QString name = member(body, "machineName").value_or(QString()).trimmed();
        if (name.isEmpty()) {
            return problem(422, "validation_failed", QStringLiteral("Name the computer."));
        }
        const auto ttl = body.find("ttlSeconds");
        // The default is 1800 seconds, with no clamp, so a negative ttl makes a command that reads
        // as expired on the next call.
        const qint64 seconds = ttl != body.end() && ttl->is_number_integer() ? ttl->get<qint64>() : 1800;
        SetupCommand command{
            nextId("setup"),           name, member(body, "platform"), now, now.addSecs(seconds),
            QStringLiteral("pending"), 1};
        account.setupCommands.push_back(command);
        ++account.setupCommandsRevision;
        // The secret appears only in the reply and is not kept on the command.
        const std::string secret = text(randomText(32));
        return answer(
            {{"id", text(command.id)},
             {"command", "curl -fsSL https://veltrune.com/install.sh | sh -s -- --setup-token " + secret},
             {"expiresAt", time(command.expiresAt)},
             {"revision", "1"}},
            201);
    }
    // Matches by id regardless of state, so an expired or revoked command can be revoked again.
    // Anything else, including an unknown id, gives 404.
    if (rest.size() == 1 && request.method == "DELETE") {
        for (SetupCommand& command : account.setupCommands) {
            if (command.id == rest[0]) {
                if (!revisionMatches(body, command.revision)) {
                    return conflict();
                }
                command.state = QStringLiteral("revoked");
                ++command.revision;
                ++account.setupCommandsRevision;
                return answer(nlohmann::json::object());
            }
        }
    }
    return problem(404, "not_found", QStringLiteral("No such setup command."));
}

// Builds a "Bearer <token>" value so sessionForToken accepts the same access tokens it does for
// other calls. The machine goes to that session's user, and fields not set here keep their
// defaults.
SimHTTPServer::Response HostedSim::agentEnroll(const nlohmann::json& body) {
    QByteArray authorization = "Bearer " + member(body, "accessToken").value_or(QString()).toUtf8();
    Session* session = sessionForToken(authorization);
    if (session == nullptr) {
        return problem(401, "authentication_required", QStringLiteral("The access token is not valid."));
    }
    Machine machine;
    machine.id = nextId("mac");
    machine.ownerId = session->userId;
    machine.name = member(body, "name").value_or(QStringLiteral("Mac"));
    machine.installationId = nextId("inst");
    machine.lastSeenAt = QDateTime::currentDateTimeUtc();
    m_machines.push_back(machine);
    return answer({{"machineId", text(machine.id)},
                   {"ownerId", text(machine.ownerId)},
                   {"installationId", text(machine.installationId)}});
}

// Removes every machine with the given id; a missing or unknown id still answers with an empty
// object.
SimHTTPServer::Response HostedSim::agentUnenroll(const nlohmann::json& body) {
    const QString id = member(body, "machineId").value_or(QString());
    std::erase_if(m_machines, [&id](const Machine& machine) { return machine.id == id; });
    return answer(nlohmann::json::object());
}

} // namespace veltrune::test
