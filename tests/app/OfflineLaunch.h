#pragma once

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QProcessEnvironment>
#include <QString>
#include <QTcpServer>

namespace veltrune::test {

// A loopback port nobody listens on: the app's requests fail at once instead of leaving the
// machine.
inline quint16 closedPort() {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    return server.serverPort();
}

// The environment of a test app launched on the display in `home`, with nothing to reach: the
// hosted service, the release manifest and the agent's health port all refuse at once, and the
// service manager fails. Its link log is on. Its temporary folder is "tmp" in `home` (made
// here), so that a private folder it keeps there is never another run's.
inline QProcessEnvironment offlineAppEnvironment(const QString& home) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    const QString temporary = QDir(home).filePath(QStringLiteral("tmp"));
    QDir().mkpath(temporary);
    QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("TMPDIR"), temporary);
    environment.insert(QStringLiteral("VELTRUNE_TEST_API_ORIGIN"), nowhere);
    environment.insert(QStringLiteral("VELTRUNE_TEST_RELEASE_MANIFEST"), nowhere + QStringLiteral("/manifest.json"));
    environment.insert(QStringLiteral("VELTRUNE_TEST_AGENT_HEALTH_PORT"), QString::number(closedPort()));
    environment.insert(QStringLiteral("VELTRUNE_TEST_SYSTEMCTL"), QStringLiteral("/bin/false"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("veltrune.links.debug=true"));
    return environment;
}

} // namespace veltrune::test
