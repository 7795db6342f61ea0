#pragma once

#include "hosted/local/AgentHome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>

namespace veltrune {
class ProcessAgentControl;
}

namespace veltrune::test {

// A temporary home for tests that run the real ProcessAgentControl: its data and config
// folders, an "install.json" naming a repository root, and two scripted stand-in programs,
// the agent's front end "<root>/bin/veltrune" and a `systemctl`.
//
// Each stand-in is a small /bin/sh program. It records every call (its arguments and what it
// read on standard input), then answers with the reply set for its first argument that does
// not begin with "-" (the agent's command, systemctl's subcommand), or with its default reply:
// it prints the reply's standard output and standard error and exits with its status.
//
//   ScriptedAgentHome home;
//   home.answer("enroll", {0, R"({"installed":true, ...})" "\n"});
//   auto agent = home.control();
//   ... run the code under test ...
//   QCOMPARE(home.agentCalls().at(0).arguments, QStringList({"enroll", "Studio"}));
class ScriptedAgentHome {
public:
    struct Reply {
        int status = 0;
        QByteArray stdout;
        QByteArray stderr;
    };
    struct Call {
        QStringList arguments;
        QByteArray input;
    };

    // A status line that every agent command prints unless told otherwise: installed and
    // loaded, not enrolled, connectivity "online", no folders.
    static QByteArray defaultStatus();

    // Lays everything out; check isValid().
    ScriptedAgentHome();
    ~ScriptedAgentHome();
    ScriptedAgentHome(const ScriptedAgentHome&) = delete;
    ScriptedAgentHome& operator=(const ScriptedAgentHome&) = delete;

    bool isValid() const { return m_valid; }

    // The home folder; its data and config folders are ".local/share" and ".config".
    std::filesystem::path home() const;
    AgentHome agentHome() const { return AgentHome::under(home()); }
    // The repository root that "install.json" names.
    std::filesystem::path repoRoot() const;
    QString frontEnd() const;
    QString systemctl() const;

    // A ProcessAgentControl on this home, with the stand-in systemctl.
    std::unique_ptr<ProcessAgentControl> control(int healthPort = 4793) const;

    // The agent front end's reply to one command; "default" sets the reply to every command
    // without one of its own (initially exit 0 with defaultStatus() as its one line).
    void answer(const QString& command, const Reply& reply);
    // Every call of the front end, in order (a call is listed as soon as it starts).
    QList<Call> agentCalls() const;
    // Holds every call of the front end with this command, after it was recorded and its
    // input read, until release(): the command is in flight meanwhile.
    void hold(const QString& command);
    void release(const QString& command);

    // systemctl's reply to one subcommand ("show", "enable", "daemon-reload", "start",
    // "restart"); "default" answers the others (initially exit 0 and no output). "show" is
    // initially the answer for a unit that does not exist; a running job answers
    // "ActiveState=active\nLoadState=loaded\n" (only a loaded unit has a state).
    void answerSystemctl(const QString& subcommand, const Reply& reply);
    QList<Call> systemctlCalls() const;

    // Writes the unit file of a job label into the user's unit folder.
    void writeUnitFile(const QString& label);

    // Replaces "install.json" (initially {"repoRoot": repoRoot()}), or removes it.
    void writeInstallRecord(const QByteArray& contents);
    void removeInstallRecord();

private:
    std::filesystem::path stateOf(const char* program) const;
    void setReply(const char* program, const QString& key, const Reply& reply);
    QList<Call> callsOf(const char* program) const;

    QTemporaryDir m_root;
    bool m_valid = false;
};

} // namespace veltrune::test
