#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace veltrune::test {

// The scripted hosted service as a program of its own (veltrune-hostedsim), with its agent
// home in a temporary folder, and a small client for its calls.
class SimProcess {
public:
    SimProcess() = default;
    ~SimProcess();

    // Starts it and reads its origin and environment; false with the reason on failure.
    bool start(const QString& program, const QString& logPath, QString* failure);

    QUrl origin() const { return m_origin; }
    // The environment that points the app at the service and the agent home (the lines the
    // program printed).
    const QProcessEnvironment& appEnvironment() const { return m_environment; }

    // One call to the service; the status and the JSON answer (null when there is none).
    struct Reply {
        int status = 0;
        nlohmann::json body;
    };
    Reply call(const QByteArray& method, const QString& path, const nlohmann::json& body = nullptr) const;

private:
    QTemporaryDir m_home;
    QProcess m_process;
    QUrl m_origin;
    QProcessEnvironment m_environment;
};

} // namespace veltrune::test
