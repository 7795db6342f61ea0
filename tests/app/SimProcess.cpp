/*
 * Runs the scripted service as a child process and talks to it over HTTP. start launches it with
 * port 0 and an agent home inside this object's temporary folder. It then reads the child's
 * standard output line by line: the first line becomes the origin, later NAME=value lines fill the
 * app environment, and the XDG_CONFIG_HOME line ends the reading with success. call needs that
 * origin, so it only works after start succeeded; it sends one JSON request and waits for the
 * answer in a local event loop.
 */
#include "tests/app/SimProcess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

namespace veltrune::test {

// Gives a service that is still running up to 5 s to end before the QProcess member itself is
// destroyed.
SimProcess::~SimProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        m_process.waitForFinished(5000);
    }
}

bool SimProcess::start(const QString& program, const QString& logPath, QString* failure) {
    // failure is written without a null check, so callers must always pass a valid pointer.
    if (!m_home.isValid()) {
        *failure = QStringLiteral("no temporary folder");
        return false;
    }
    // Port 0 leaves the choice of port to the service, which is why the origin has to be read back
    // from its output.
    QStringList arguments = {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--agent-home"),
                             m_home.filePath(QStringLiteral("home"))};
    if (!logPath.isEmpty()) {
        arguments << QStringLiteral("--log") << logPath;
    }
    // Separate channels keep standard error out of the parsed lines; it is read only for the
    // failure message.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setReadChannel(QProcess::StandardOutput);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(10000)) {
        *failure = QStringLiteral("cannot start ") + program;
        return false;
    }
    // The origin, then NAME=value lines; the last one is XDG_CONFIG_HOME.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 15000) {
        // canReadLine only reports complete lines, so a half-written line waits for the next
        // round.
        while (m_process.canReadLine()) {
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            // The first complete line is taken as the origin, whatever it holds. After that, a
            // line is kept only if it has an '=' after at least one character.
            if (m_origin.isEmpty()) {
                m_origin = QUrl(line);
            } else if (equals > 0) {
                // Splits at the first '=', so "A=b=c" stores key A with value "b=c".
                m_environment.insert(line.left(equals), line.mid(equals + 1));
                if (line.startsWith(QLatin1String("XDG_CONFIG_HOME="))) {
                    return true;
                }
            }
        }
        // Stops waiting once the child has exited; lines it printed before that were already
        // drained above.
        if (m_process.state() == QProcess::NotRunning) {
            break;
        }
        // Blocks up to 100 ms for new output so the loop does not spin.
        m_process.waitForReadyRead(100);
    }
    *failure = QStringLiteral("the service did not print its environment: ") +
               QString::fromUtf8(m_process.readAllStandardError());
    // Reached on the 15 s timeout or on an early exit; the origin and environment may already be
    // partly filled.
    return false;
}

SimProcess::Reply SimProcess::call(const QByteArray& method, const QString& path,
                                   const nlohmann::json& body) const {
    QNetworkAccessManager network;
    // path is appended as plain text, so it should begin with "/".
    QNetworkRequest request(QUrl(m_origin.toString() + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = network.sendCustomRequest(
        request, method, body.is_null() ? QByteArray() : QByteArray::fromStdString(body.dump()));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // If this 10 s cap fires first, the reply has no status attribute and toInt gives 0.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    Reply result;
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // The non-throwing parse marks empty or non-JSON text as discarded instead of throwing; such
    // an answer then becomes null.
    result.body = nlohmann::json::parse(reply->readAll().toStdString(), nullptr, false);
    if (result.body.is_discarded()) {
        result.body = nullptr;
    }
    reply->deleteLater();
    return result;
}

} // namespace veltrune::test
