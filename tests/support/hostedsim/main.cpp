// veltrune-hostedsim: the scripted hosted service, and the agent and systemctl stand-ins that
// its agent home runs.
//
//   veltrune-hostedsim [--port N] [--log FILE] [--agent-home DIR] [--no-email]
//
// Prints its origin on the first line of standard output, then the environment that points
// `Veltrune-testable` at it (one NAME=value per line), and serves until it is stopped.

#include "tests/support/hostedsim/HostedSim.h"
#include "tests/support/hostedsim/SimAgentState.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

using namespace veltrune::test;

namespace {

// Exit status 2 marks a usage error, apart from 1 for failing to listen or to lay out the agent
// home.
int usage() {
    std::fputs("usage: veltrune-hostedsim [--port N] [--log FILE] [--agent-home DIR] [--no-email]\n", stderr);
    return 2;
}

void print(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
}

} // namespace

// The first argument picks the mode: agent and systemctl run the commands that the agent home's
// scripts invoke and return their exit status without starting the server.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.value(0) == QLatin1String("agent")) {
        return runAgentStandIn(arguments.mid(1));
    }
    if (arguments.value(0) == QLatin1String("systemctl")) {
        return runSystemctlStandIn(arguments.mid(1));
    }

    HostedSim::Options options;
    QString agentHome;
    // An unknown argument, or an option needing a value that comes last, ends with the usage
    // message.
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments[index];
        const bool hasValue = index + 1 < arguments.size();
        if (argument == QLatin1String("--port") && hasValue) {
            bool ok = false;
            const uint port = arguments[++index].toUInt(&ok);
            // toUInt accepts numbers above 65535, so the range is checked before narrowing to
            // quint16.
            if (!ok || port > 65535) {
                return usage();
            }
            options.port = static_cast<quint16>(port);
        } else if (argument == QLatin1String("--log") && hasValue) {
            options.logPath = arguments[++index];
        } else if (argument == QLatin1String("--agent-home") && hasValue) {
            agentHome = QDir(arguments[++index]).absolutePath();
        } else if (argument == QLatin1String("--no-email")) {
            options.emailDelivery = false;
        } else {
            return usage();
        }
    }
    // The home is built even without --agent-home, but it is used only when agentHome is
    // non-empty.
    const SimAgentHome home{agentHome};
    if (!agentHome.isEmpty()) {
        options.agentState = home.stateFile();
    }
    HostedSim sim(options);
    if (!sim.isListening()) {
        std::fprintf(stderr, "veltrune-hostedsim: cannot listen on 127.0.0.1:%u\n", unsigned(options.port));
        return 1;
    }
    const QString origin = sim.origin().toString();
    print(origin);
    print(QStringLiteral("VELTRUNE_TEST_API_ORIGIN=") + origin);
    print(QStringLiteral("VELTRUNE_TEST_RELEASE_MANIFEST=") + origin +
          QStringLiteral("/downloads/latest.json"));
    if (!agentHome.isEmpty()) {
        QString failure;
        // The home is laid out after listening because the agent script embeds the server's actual
        // origin, port included.
        if (!home.layOut(QCoreApplication::applicationFilePath(), sim.origin(), &failure)) {
            std::fprintf(stderr, "veltrune-hostedsim: %s\n", qPrintable(failure));
            return 1;
        }
        // The health port is the server's own port, since this server answers the agent's health
        // probe.
        print(QStringLiteral("VELTRUNE_TEST_AGENT_HEALTH_PORT=") + QString::number(sim.origin().port()));
        print(QStringLiteral("VELTRUNE_TEST_SYSTEMCTL=") + home.systemctl());
        print(QStringLiteral("XDG_DATA_HOME=") + home.dataHome());
        print(QStringLiteral("XDG_CONFIG_HOME=") + home.configHome());
    }
    // Flushing before the event loop lets a reader on a pipe see the printed lines at once,
    // because stdout to a pipe is fully buffered.
    std::fflush(stdout);
    return app.exec();
}
