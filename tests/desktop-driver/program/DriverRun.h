#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>

// One run of a driver program for the black-box tests. The destructor kills a driver that
// is still running.
class DriverRun {
public:
    DriverRun(const QString& program, const QStringList& arguments,
              const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
              const QString& workingDirectory = {});
    ~DriverRun();
    DriverRun(const DriverRun&) = delete;
    DriverRun& operator=(const DriverRun&) = delete;

    // Waits until the descriptor in `directory` names this process; false when the driver
    // exits first or the time runs out. The first driver on a test bus also starts the
    // accessibility bus and what it asks for (dconf), which on a busy machine takes well over
    // ten seconds; the wait ends as soon as the driver serves.
    bool waitUntilServing(const QString& directory, std::chrono::milliseconds timeout = std::chrono::seconds(45));
    // Waits for the driver to end; false when it is still running after `timeout`.
    bool waitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    void signal(int number);

    QProcess& process() { return m_process; }
    qint64 pid() const { return m_pid; }
    const QJsonObject& descriptor() const { return m_descriptor; }
    QString socketPath() const { return m_descriptor.value("socketPath").toString(); }
    QString token() const { return m_descriptor.value("token").toString(); }

    // An authorised request for `op` with `members` added.
    QJsonObject request(const QString& op, const QJsonObject& members = {}) const;
    // Sends an authorised request and returns the whole reply.
    QByteArray send(const QString& op, const QJsonObject& members = {}) const;

private:
    QProcess m_process;
    qint64 m_pid = 0;
    QJsonObject m_descriptor;
};
