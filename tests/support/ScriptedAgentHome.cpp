/*
 * Lays out a temporary home with two scripted shell programs and reads back what they recorded.
 * Each program's state folder holds replies/<key>/{stdout,stderr,status}, one calls/<n> folder per
 * call and, for the agent, holds/<command> markers. The C++ side only writes replies and holds and
 * reads calls, while the script claims call numbers, picks a reply and waits on holds. m_valid
 * starts false and becomes the result of the constructor's layout. Every later write is ANDed into
 * it, so one failed write leaves isValid() false for good.
 */
#include "tests/support/ScriptedAgentHome.h"

#include "hosted/json/JSONValue.h"
#include "hosted/local/ProcessAgentControl.h"

#include <QFile>

namespace veltrune::test {

namespace {

// The stand-in program; STATE is replaced by the folder that holds its replies and calls.
constexpr const char* standIn = R"SH(#!/bin/sh
state='STATE'
n=1
while ! mkdir "$state/calls/$n" 2>/dev/null; do n=$((n + 1)); done
for a in "$@"; do printf '%s\000' "$a"; done > "$state/calls/$n/argv"
cat > "$state/calls/$n/stdin"
key=
for a in "$@"; do case "$a" in -*) ;; *) key=$a; break ;; esac; done
reply="$state/replies/$key"
if [ -z "$key" ] || [ ! -d "$reply" ]; then reply="$state/replies/default"; fi
while [ -e "$state/holds/$key" ]; do sleep 0.02; done
if [ -f "$reply/stdout" ]; then cat "$reply/stdout"; fi
if [ -f "$reply/stderr" ]; then cat "$reply/stderr" >&2; fi
exit "$(cat "$reply/status")"
)SH";

// Directory errors are ignored because the open below then fails instead. The whole content must
// be written. The file is closed before its permissions change, and a runnable file is limited to
// its owner reading, writing and running it.
bool writeFile(const std::filesystem::path& path, const QByteArray& contents, bool runnable = false) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    QFile file(QString::fromStdString(path.string()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size()) {
        return false;
    }
    file.close();
    return !runnable || file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// A missing or unreadable file reads as empty, as for a call whose folder exists but whose argv or
// stdin is not written yet.
QByteArray readFile(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString text(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

} // namespace

// One line of JSON; the constructor appends "\n" when it makes this the default reply.
QByteArray ScriptedAgentHome::defaultStatus() {
    return R"({"installed":true,"loaded":true,"enrolled":false,"connectivity":"online","browseAll":false,"scopes":[]})";
}

ScriptedAgentHome::ScriptedAgentHome() {
    // Without a temporary folder nothing is laid out and m_valid stays false.
    if (!m_root.isValid()) {
        return;
    }
    bool ok = true;
    // The script text is the same for both programs except STATE, set to each program's own folder
    // so that their calls and replies stay apart.
    for (const char* program : {"veltrune", "systemctl"}) {
        std::error_code error;
        std::filesystem::create_directories(stateOf(program) / "calls", error);
        ok = ok && !error;
        QByteArray script(standIn);
        script.replace("STATE", QByteArray::fromStdString(stateOf(program).string()));
        const std::filesystem::path path =
            program == std::string_view("veltrune") ? repoRoot() / "bin" / "veltrune" : stateOf(program) / "systemctl";
        ok = ok && writeFile(path, script, true);
    }
    std::error_code error;
    std::filesystem::create_directories(agentHome().launchAgents(), error);
    ok = ok && !error;
    m_valid = ok;
    // These writes run after m_valid is set and are ANDed into it, so a failed default reply still
    // marks the home invalid.
    answer(QStringLiteral("default"), {0, defaultStatus() + "\n", {}});
    answerSystemctl(QStringLiteral("default"), {});
    answerSystemctl(QStringLiteral("show"), {0, "ActiveState=inactive\nLoadState=not-found\n", {}});
    // Written last, once the launch folder exists; its one member is repoRoot as a path string.
    writeInstallRecord(JSONValue::object({{QStringLiteral("repoRoot"), text(repoRoot())}}).data());
}

ScriptedAgentHome::~ScriptedAgentHome() = default;

std::filesystem::path ScriptedAgentHome::home() const { return std::filesystem::path(m_root.path().toStdString()) / "home"; }

std::filesystem::path ScriptedAgentHome::repoRoot() const { return home() / "agent"; }

QString ScriptedAgentHome::frontEnd() const { return text(repoRoot() / "bin" / "veltrune"); }

QString ScriptedAgentHome::systemctl() const { return text(stateOf("systemctl") / "systemctl"); }

// Each call builds a new control on the same folders, so every control sees the same replies and
// calls.
std::unique_ptr<ProcessAgentControl> ScriptedAgentHome::control(int healthPort) const {
    return std::make_unique<ProcessAgentControl>(agentHome(), healthPort, systemctl());
}

void ScriptedAgentHome::answer(const QString& command, const Reply& reply) { setReply("veltrune", command, reply); }

QList<ScriptedAgentHome::Call> ScriptedAgentHome::agentCalls() const { return callsOf("veltrune"); }

void ScriptedAgentHome::hold(const QString& command) {
    // The hold is an empty marker file that the script polls every 0.02 s, after recording the
    // call and reading its input; a failed write clears m_valid.
    m_valid = writeFile(stateOf("veltrune") / "holds" / command.toStdString(), {}) && m_valid;
}

void ScriptedAgentHome::release(const QString& command) {
    std::error_code error;
    // Removing a hold that was never set is not an error, since the error code is ignored.
    std::filesystem::remove(stateOf("veltrune") / "holds" / command.toStdString(), error);
}

void ScriptedAgentHome::answerSystemctl(const QString& subcommand, const Reply& reply) {
    setReply("systemctl", subcommand, reply);
}

QList<ScriptedAgentHome::Call> ScriptedAgentHome::systemctlCalls() const { return callsOf("systemctl"); }

void ScriptedAgentHome::writeUnitFile(const QString& label) {
    // The name is the label plus ".service", so "demo" gives "demo.service"; the content is a
    // minimal unit running /bin/true.
    m_valid = writeFile(agentHome().launchAgents() / (label + QStringLiteral(".service")).toStdString(),
                        "[Service]\nExecStart=/bin/true\n") &&
              m_valid;
}

void ScriptedAgentHome::writeInstallRecord(const QByteArray& contents) {
    m_valid = writeFile(agentHome().installRecord(), contents) && m_valid;
}

void ScriptedAgentHome::removeInstallRecord() {
    std::error_code error;
    std::filesystem::remove(agentHome().installRecord(), error);
}

std::filesystem::path ScriptedAgentHome::stateOf(const char* program) const {
    return std::filesystem::path(m_root.path().toStdString()) / "stand-ins" / program;
}

void ScriptedAgentHome::setReply(const char* program, const QString& key, const Reply& reply) {
    const std::filesystem::path folder = stateOf(program) / "replies" / key.toStdString();
    // The status is written as decimal text because the script passes the file's content to exit.
    // The script uses a reply only when its folder exists, so keys never set fall to "default".
    // Writes stop at the first failure, which also clears m_valid.
    m_valid = writeFile(folder / "stdout", reply.stdout) && writeFile(folder / "stderr", reply.stderr) &&
              writeFile(folder / "status", QByteArray::number(reply.status)) && m_valid;
}

QList<ScriptedAgentHome::Call> ScriptedAgentHome::callsOf(const char* program) const {
    QList<Call> calls;
    // The script claims numbers from 1 with mkdir, which fails on a taken number, so concurrent
    // calls get distinct folders; reading stops at the first missing number.
    for (int index = 1;; ++index) {
        const std::filesystem::path folder = stateOf(program) / "calls" / std::to_string(index);
        if (!std::filesystem::exists(folder)) {
            return calls;
        }
        Call call;
        const QByteArray argv = readFile(folder / "argv");
        qsizetype begin = 0;
        // Each argument is written followed by a NUL byte, so "enroll\0Studio\0" splits into
        // "enroll" and "Studio"; bytes after the last NUL are dropped.
        for (qsizetype end = argv.indexOf('\0'); end >= 0; begin = end + 1, end = argv.indexOf('\0', begin)) {
            call.arguments.append(QString::fromUtf8(argv.sliced(begin, end - begin)));
        }
        call.input = readFile(folder / "stdin");
        calls.append(call);
    }
}

} // namespace veltrune::test
