/*
 * Stands in for two outside programs in tests, an agent command line and systemctl, which share
 * one JSON state file. Each run parses its options, takes a lock file beside the state file, loads
 * the state, applies one command and saves; the agent then prints the resulting status as one JSON
 * line. Enrolling and unenrolling also tell the simulated service over HTTP at the given origin.
 * Every failure prints one line to standard error and exits with 1.
 */
#include "tests/support/hostedsim/SimAgentState.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace veltrune::test {

namespace {

struct Common {
    QString stateFile;
    QString origin;
    // The command and its arguments, options before the command dropped.
    QStringList rest;
};

// --state and --origin take the next argument wherever they appear; other dash options are dropped
// only until the command, after which everything is kept. "--user show -p ActiveState,LoadState
// unit" gives rest "show -p ActiveState,LoadState unit".
Common parse(const QStringList& arguments) {
    Common common;
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        // Without a following value the flag is not taken as an option and falls to the branches
        // below.
        if (argument == QLatin1String("--state") && index + 1 < arguments.size()) {
            common.stateFile = arguments[++index];
        } else if (argument == QLatin1String("--origin") && index + 1 < arguments.size()) {
            common.origin = arguments[++index];
        } else if (common.rest.isEmpty() && argument.startsWith(QLatin1Char('-'))) {
            continue;
        } else {
            common.rest.append(argument);
        }
    }
    return common;
}

// Writes the bytes and a newline and flushes, so a parent reading line by line sees it at once.
void printLine(const QByteArray& line, FILE* stream) {
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

int fail(const QString& message) {
    printLine(message.toUtf8(), stderr);
    return 1;
}

// Reads all of standard input; empty if it cannot be opened.
QByteArray readStandardInput() {
    QFile input;
    if (!input.open(stdin, QIODevice::ReadOnly)) {
        return {};
    }
    return input.readAll();
}

// One POST to the scripted service; the answer's JSON, or nothing on any failure.
std::optional<nlohmann::json> post(const QString& origin, const QString& path, const nlohmann::json& body) {
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(origin + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.post(request, QByteArray::fromStdString(body.dump()));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Gives up after 10 seconds; an unfinished reply is aborted.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    if (!reply->isFinished() || reply->error() != QNetworkReply::NoError) {
        reply->abort();
        reply->deleteLater();
        return std::nullopt;
    }
    const nlohmann::json answer = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    // Non-object JSON, a discarded parse included, counts as failure.
    if (!answer.is_object()) {
        return std::nullopt;
    }
    return answer;
}

// The string at key, or an empty string when it is missing or not a string.
QString text(const nlohmann::json& json, const char* key) {
    const auto found = json.find(key);
    return found != json.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                     : QString();
}

// The app runs commands side by side (a status poll while a folder is approved): each holds the
// state file from its read to its write, as the service answers one command at a time, so that
// no command writes back a state another has changed meanwhile.
std::unique_ptr<QLockFile> holdState(const QString& stateFile) {
    auto lock = std::make_unique<QLockFile>(stateFile + QStringLiteral(".lock"));
    // Waits up to 30 seconds; the returned object holds the lock until it is destroyed, when the
    // caller returns after saving.
    if (!lock->tryLock(30000)) {
        return nullptr;
    }
    return lock;
}

} // namespace

int runAgentStandIn(const QStringList& arguments) {
    const Common common = parse(arguments);
    // A state file and a command are required; the origin matters only to enroll and unenroll.
    if (common.stateFile.isEmpty() || common.rest.isEmpty()) {
        return fail(QStringLiteral("usage: agent --state FILE --origin URL <command> [arguments]"));
    }
    // Held for the rest of the function, across load, change and save.
    const std::unique_ptr<QLockFile> held = holdState(common.stateFile);
    if (!held) {
        return fail(QStringLiteral("cannot lock ") + common.stateFile);
    }
    SimAgentState state = SimAgentState::load(common.stateFile);
    const QString command = common.rest.first();
    const QStringList rest = common.rest.mid(1);

    // These still save and print the status.
    if (command == QLatin1String("status") || command == QLatin1String("reown")) {
        // Nothing changes.
    } else if (command == QLatin1String("start")) {
        state.loaded = true;
    } else if (command == QLatin1String("stop")) {
        state.loaded = false;
    } else if (command == QLatin1String("enroll")) {
        // The access token arrives as JSON on standard input; the first argument, if any, is the
        // machine name.
        const nlohmann::json input = nlohmann::json::parse(readStandardInput().toStdString(), nullptr, false);
        if (!input.is_object() || text(input, "accessToken").isEmpty()) {
            return fail(QStringLiteral("enroll: no access token on standard input"));
        }
        const std::optional<nlohmann::json> answer =
            post(common.origin, QStringLiteral("/_sim/agent/enroll"),
                 {{"accessToken", input["accessToken"]}, {"name", rest.value(0).toStdString()}});
        // The answer must carry a machine id; owner and installation ids are taken as given, empty
        // when absent.
        if (!answer || text(*answer, "machineId").isEmpty()) {
            return fail(QStringLiteral("The Veltrune service couldn't enroll this computer."));
        }
        state.enrolled = true;
        state.loaded = true;
        state.machineId = text(*answer, "machineId");
        state.ownerId = text(*answer, "ownerId");
        state.installationId = text(*answer, "installationId");
    } else if (command == QLatin1String("reissue")) {
        // Standard input is drained though unused; refused unless enrolled.
        readStandardInput();
        if (!state.enrolled) {
            return fail(QStringLiteral("This computer is not enrolled."));
        }
    } else if (command == QLatin1String("unenroll")) {
        // The service is told only when a machine id is known; its answer is ignored and the local
        // enrollment is cleared regardless.
        if (state.machineId) {
            post(common.origin, QStringLiteral("/_sim/agent/unenroll"),
                 {{"machineId", state.machineId->toStdString()}});
        }
        state.enrolled = false;
        state.machineId.reset();
        state.ownerId.reset();
        state.installationId.reset();
    } else if (command == QLatin1String("approve")) {
        for (const QString& path : rest) {
            // The label is the last path part, or the whole path when there is none:
            // "/work/folder-3" gives "folder-3", while "/work/" keeps "/work/".
            const QString label = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
            // Ids come from the saved counter, so scope-0, scope-1 and on stay unique across runs.
            state.scopes.push_back({QStringLiteral("scope-%1").arg(state.nextScope++), label, path});
        }
    } else if (command == QLatin1String("revoke")) {
        // Removes every scope whose id equals the first argument; with no argument it compares
        // against an empty string.
        std::erase_if(state.scopes,
                      [&rest](const SimAgentState::Scope& scope) { return scope.id == rest.value(0); });
    } else if (command == QLatin1String("restrict")) {
        state.browseAll = false;
    } else if (command == QLatin1String("allow-all")) {
        state.browseAll = true;
    } else {
        return fail(QStringLiteral("Unknown command: ") + command);
    }
    if (!state.save(common.stateFile)) {
        return fail(QStringLiteral("cannot write ") + common.stateFile);
    }
    // On success the status JSON is the command's only output.
    printLine(QByteArray::fromStdString(state.status().dump()), stdout);
    return 0;
}

int runSystemctlStandIn(const QStringList& arguments) {
    const Common common = parse(arguments);
    if (common.stateFile.isEmpty() || common.rest.isEmpty()) {
        return fail(QStringLiteral("usage: systemctl --state FILE [--user] <subcommand> [arguments]"));
    }
    const std::unique_ptr<QLockFile> held = holdState(common.stateFile);
    if (!held) {
        return fail(QStringLiteral("cannot lock ") + common.stateFile);
    }
    SimAgentState state = SimAgentState::load(common.stateFile);
    const QString subcommand = common.rest.first();
    // "show -p ActiveState,LoadState <unit>": the unit is the last argument.
    const QString unit = common.rest.last();
    // The helper's unit prefix selects helperLoaded and the agent's selects loaded; any other unit
    // has no flag.
    bool* loaded = unit.startsWith(QLatin1String("com.veltrune.sentinel")) ? &state.helperLoaded
                   : unit.startsWith(QLatin1String("com.veltrune.agent"))  ? &state.loaded
                                                                           : nullptr;
    // show reports from the flag without saving; an unknown unit reads as inactive and not found,
    // yet still exits 0.
    if (subcommand == QLatin1String("show")) {
        if (loaded != nullptr && *loaded) {
            printLine("ActiveState=active\nLoadState=loaded", stdout);
        } else {
            printLine("ActiveState=inactive\nLoadState=not-found", stdout);
        }
        return 0;
    }
    // These succeed before the unit check, since daemon-reload names no unit.
    if (subcommand == QLatin1String("daemon-reload") || subcommand == QLatin1String("enable")) {
        return 0;
    }
    // Starting or stopping an unknown unit fails.
    if (loaded == nullptr) {
        return fail(QStringLiteral("Unit ") + unit + QStringLiteral(" not found."));
    }
    if (subcommand == QLatin1String("start") || subcommand == QLatin1String("restart")) {
        *loaded = true;
    } else if (subcommand == QLatin1String("stop")) {
        *loaded = false;
    } else {
        return fail(QStringLiteral("Unknown operation ") + subcommand);
    }
    // Only start, restart and stop get this far and save.
    return state.save(common.stateFile) ? 0 : fail(QStringLiteral("cannot write ") + common.stateFile);
}

} // namespace veltrune::test
