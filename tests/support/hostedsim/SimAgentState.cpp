/*
 * Reads, writes and reports the scripted agent's saved state, and lays out the files of a scripted
 * agent home. load builds a SimAgentState from a JSON file and keeps each member's default when
 * the file lacks a value of the right type; save writes the same member names back, so a save
 * followed by a load restores the members. status builds the smaller JSON the agent commands
 * print, without scope paths or unset ids. SimAgentHome::layOut creates the directories, two
 * executable shell scripts that call back into the given program, an install record, two unit
 * files and, when none exists, a first state file, stopping at the first failure.
 */
#include "tests/support/hostedsim/SimAgentState.h"

#include "tests/support/hostedsim/SimJSON.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace veltrune::test {

using simjson::flag;

namespace {

// Returns the member only when it exists and is a JSON string; null or a number under the key
// gives nothing, so the null that save writes for an unset id loads back as unset.
std::optional<QString> optionalText(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

// An unset id becomes JSON null rather than a missing key, and optionalText reads that null back
// as unset.
nlohmann::json optionalJSON(const std::optional<QString>& text) {
    return text ? nlohmann::json(text->toStdString()) : nlohmann::json(nullptr);
}

// Creates the parent directories, then writes through QSaveFile so the target changes only on
// commit and a reader never sees a half-written file. Permissions are set after the commit:
// read-write for the owner and read for group and others, plus execute for all three when
// runnable. Any failed step returns false; a directory that could not be made shows up as the open
// failing.
bool writeFile(const QString& path, const QByteArray& contents, bool runnable) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        return false;
    }
    QFile::Permissions permissions =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    if (runnable) {
        permissions |= QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    }
    return QFile::setPermissions(path, permissions);
}

// Single quotes for /bin/sh; a quote inside becomes '\''.
QByteArray shellQuoted(const QString& text) {
    // Example: it's becomes 'it'\''s', which the shell reads back as the original text.
    QByteArray quoted = text.toUtf8();
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

} // namespace

// Each member starts from its default and changes only when the file holds a value of the right
// type; a file that cannot be opened or that does not hold a JSON object returns every default.
SimAgentState SimAgentState::load(const QString& path) {
    SimAgentState state;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return state;
    }
    // Parsing with exceptions off gives a discarded value on bad input, which then fails the
    // object check instead of throwing.
    const nlohmann::json json = nlohmann::json::parse(file.readAll().toStdString(), nullptr, false);
    if (!json.is_object()) {
        return state;
    }
    state.loaded = flag(json, "loaded", true);
    state.helperLoaded = flag(json, "helperLoaded", true);
    state.enrolled = flag(json, "enrolled", false);
    state.browseAll = flag(json, "browseAll", false);
    state.machineId = optionalText(json, "machineId");
    state.ownerId = optionalText(json, "ownerId");
    state.installationId = optionalText(json, "installationId");
    // nextScope keeps its default of 1 unless the member is stored as an integer; a float such as
    // 2.0 is ignored.
    if (const auto next = json.find("nextScope"); next != json.end() && next->is_number_integer()) {
        state.nextScope = next->get<int>();
    }
    if (const auto scopes = json.find("scopes"); scopes != json.end() && scopes->is_array()) {
        for (const nlohmann::json& scope : *scopes) {
            // An entry that lacks a member, or that is not an object at all, still adds a Scope
            // with empty text in those fields.
            state.scopes.push_back({optionalText(scope, "id").value_or(QString()),
                                    optionalText(scope, "label").value_or(QString()),
                                    optionalText(scope, "path").value_or(QString())});
        }
    }
    return state;
}

bool SimAgentState::save(const QString& path) const {
    nlohmann::json scopeList = nlohmann::json::array();
    for (const Scope& scope : scopes) {
        scopeList.push_back({{"id", scope.id.toStdString()},
                             {"label", scope.label.toStdString()},
                             {"path", scope.path.toStdString()}});
    }
    // Every member is written, including scope paths, which status leaves out.
    const nlohmann::json json = {
        {"loaded", loaded},
        {"helperLoaded", helperLoaded},
        {"enrolled", enrolled},
        {"browseAll", browseAll},
        {"scopes", scopeList},
        {"machineId", optionalJSON(machineId)},
        {"ownerId", optionalJSON(ownerId)},
        {"installationId", optionalJSON(installationId)},
        {"nextScope", nextScope},
    };
    return writeFile(path, QByteArray::fromStdString(json.dump()), false);
}

// connectivity is online only when the agent is both enrolled and loaded; enrolled but unloaded
// reports offline. installed is always true, and each id appears only when set, whereas save
// writes null for it.
nlohmann::json SimAgentState::status() const {
    nlohmann::json scopeList = nlohmann::json::array();
    for (const Scope& scope : scopes) {
        scopeList.push_back({{"id", scope.id.toStdString()}, {"label", scope.label.toStdString()}});
    }
    nlohmann::json json = {
        {"installed", true},      {"loaded", loaded},
        {"enrolled", enrolled},   {"connectivity", enrolled && loaded ? "online" : "offline"},
        {"browseAll", browseAll}, {"scopes", scopeList},
    };
    if (machineId) {
        json["machineId"] = machineId->toStdString();
    }
    if (ownerId) {
        json["ownerId"] = ownerId->toStdString();
    }
    if (installationId) {
        json["installationId"] = installationId->toStdString();
    }
    return json;
}

// Steps run in order and stop at the first failure, whose message goes into failure when it is not
// null. The state file is written only when none exists yet, so laying out again keeps the earlier
// enrollment and scopes.
bool SimAgentHome::layOut(const QString& program, const QUrl& origin, QString* failure) const {
    const auto fail = [failure](const QString& what) {
        if (failure != nullptr) {
            *failure = what;
        }
        return false;
    };
    // The app trusts the repository root only when nobody else may write to it.
    if (!QDir().mkpath(repoRoot() + QStringLiteral("/bin")) ||
        !QFile::setPermissions(repoRoot(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                               QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                               QFile::ExeOther)) {
        return fail(QStringLiteral("cannot make ") + repoRoot());
    }
    // Each script execs the quoted program with a mode word and the quoted state file, and ends
    // with "$@" so the caller's arguments pass through unchanged; the agent script also carries
    // the server origin.
    const QByteArray shell = "#!/bin/sh\nexec " + shellQuoted(program);
    const QByteArray state = " --state " + shellQuoted(stateFile());
    if (!writeFile(frontEnd(),
                   shell + " agent" + state + " --origin " + shellQuoted(origin.toString()) + " \"$@\"\n",
                   true) ||
        !writeFile(systemctl(), shell + " systemctl" + state + " \"$@\"\n", true)) {
        return fail(QStringLiteral("cannot write the stand-in programs under ") + repoRoot());
    }
    const nlohmann::json record = {{"repoRoot", repoRoot().toStdString()}};
    if (!writeFile(dataHome() + QStringLiteral("/veltrune/install.json"),
                   QByteArray::fromStdString(record.dump()), false)) {
        return fail(QStringLiteral("cannot write install.json under ") + dataHome());
    }
    // Both unit files start the same front end with run.
    for (const char* label : {"com.veltrune.agent", "com.veltrune.sentinel"}) {
        const QString unit = configHome() + QStringLiteral("/systemd/user/") + QLatin1String(label) +
                             QStringLiteral(".service");
        if (!writeFile(unit, "[Service]\nExecStart=" + frontEnd().toUtf8() + " run\n", false)) {
            return fail(QStringLiteral("cannot write ") + unit);
        }
    }
    // A default-constructed state saved here matches what load returns for a missing file.
    if (!QFile::exists(stateFile()) && !SimAgentState().save(stateFile())) {
        return fail(QStringLiteral("cannot write ") + stateFile());
    }
    return true;
}

} // namespace veltrune::test
