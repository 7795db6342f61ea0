#include "DriverRun.h"

#include "DriverClient.h"

#include <QFile>
#include <QJsonDocument>
#include <QThread>

#include <csignal>

DriverRun::DriverRun(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
                     const QString& workingDirectory) {
    m_process.setProcessEnvironment(environment);
    m_process.setWorkingDirectory(workingDirectory);
    m_process.start(program, arguments);
    if (m_process.waitForStarted()) {
        m_pid = m_process.processId();
    }
}

DriverRun::~DriverRun() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

bool DriverRun::waitUntilServing(const QString& directory, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (waitForExit(std::chrono::milliseconds(0))) {
            return false;
        }
        QFile file(directory + "/driver.json");
        if (file.open(QIODevice::ReadOnly)) {
            const QJsonObject descriptor = QJsonDocument::fromJson(file.readAll()).object();
            if (descriptor.value("pid").toInteger() == m_pid) {
                m_descriptor = descriptor;
                return true;
            }
        }
        QThread::msleep(10);
    }
    return false;
}

bool DriverRun::waitForExit(std::chrono::milliseconds timeout) {
    return m_process.state() == QProcess::NotRunning || m_process.waitForFinished(static_cast<int>(timeout.count()));
}

void DriverRun::signal(int number) { ::kill(static_cast<pid_t>(m_pid), number); }

QJsonObject DriverRun::request(const QString& op, const QJsonObject& members) const {
    QJsonObject request{{"id", "r1"}, {"v", 1}, {"token", token()}, {"op", op}};
    for (auto it = members.begin(); it != members.end(); ++it) {
        request.insert(it.key(), it.value());
    }
    return request;
}

QByteArray DriverRun::send(const QString& op, const QJsonObject& members) const {
    return DriverClient::request(socketPath(), request(op, members));
}
