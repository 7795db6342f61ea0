#include "VeltruneSetup/panels/LocalWebClientProbe.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/panels/ProcNetTcp.h"

#include <QFile>
#include <QFuture>
#include <QPointer>
#include <QPromise>
#include <QTcpSocket>

#include <QCoroFuture>

#include <memory>

#include <unistd.h>

namespace veltrune {

namespace {

// One connection attempt: whichever of the connection's answer and the time limit comes first
// finishes it, exactly once, and closes the connection.
struct Attempt {
    QTcpSocket socket;
    QPromise<bool> promise;
    bool finished = false;

    void finish(bool accepted) {
        if (finished) {
            return;
        }
        finished = true;
        socket.abort();
        promise.addResult(accepted);
        promise.finish();
    }
};

std::optional<QByteArray> readTable(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    // The kernel's tables are generated on read: read until the end rather than by size.
    return file.readAll();
}

} // namespace

LocalWebClientProbe::LocalWebClientProbe(LocalWebClientProbeOptions options, QObject* parent)
    : QObject(parent), m_options(std::move(options)) {
    if (!m_options.owners) {
        m_options.owners = systemListenerOwners();
    }
    if (!m_options.uid) {
        m_options.uid = std::uint32_t(::getuid());
    }
}

QString LocalWebClientProbe::address() const {
    return QStringLiteral("127.0.0.1:") + QString::number(m_options.port);
}

QUrl LocalWebClientProbe::url() const {
    return QUrl(QStringLiteral("http://") + address() + QStringLiteral("/"));
}

void LocalWebClientProbe::setState(State state) {
    if (state == m_state) {
        return;
    }
    m_state = state;
    Q_EMIT stateChanged(state);
}

QCoro::Task<void> LocalWebClientProbe::check() {
    const QPointer<LocalWebClientProbe> self(this);
    setState(State::checking);
    const bool accepted = co_await accepts(m_options.port, m_options.limitSeconds);
    if (!self) {
        co_return;
    }
    setState(accepted && ownedByUser() ? State::running : State::stopped);
}

bool LocalWebClientProbe::ownedByUser() const {
    const std::optional<std::vector<std::uint32_t>> owners = m_options.owners(m_options.port);
    if (!owners || owners->empty()) {
        return false;
    }
    for (const std::uint32_t owner : *owners) {
        if (owner != *m_options.uid) {
            return false;
        }
    }
    return true;
}

QCoro::Task<bool> LocalWebClientProbe::accepts(quint16 port, double limitSeconds) {
    const auto attempt = std::make_shared<Attempt>();
    attempt->promise.start();
    QFuture<bool> answer = attempt->promise.future();
    Attempt* raw = attempt.get();
    QObject::connect(&raw->socket, &QAbstractSocket::connected, &raw->socket, [raw] { raw->finish(true); });
    QObject::connect(&raw->socket, &QAbstractSocket::errorOccurred, &raw->socket, [raw] { raw->finish(false); });
    UiEnv::current().scheduler().after(limitSeconds, &raw->socket, [raw] { raw->finish(false); });
    raw->socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    const bool accepted = co_await answer;
    co_return accepted;
}

ListenerOwners LocalWebClientProbe::systemListenerOwners() {
    return [](quint16 port) -> std::optional<std::vector<std::uint32_t>> {
        const std::optional<QByteArray> v4 = readTable(QStringLiteral("/proc/net/tcp"));
        const std::optional<QByteArray> v6 = readTable(QStringLiteral("/proc/net/tcp6"));
        if (!v4 && !v6) {
            return std::nullopt;
        }
        std::vector<ProcNetTcp::Entry> entries;
        if (v4) {
            entries = ProcNetTcp::parse(*v4, false);
        }
        if (v6) {
            std::vector<ProcNetTcp::Entry> more = ProcNetTcp::parse(*v6, true);
            entries.insert(entries.end(), more.begin(), more.end());
        }
        return ProcNetTcp::loopbackListenerOwners(entries, port);
    };
}

} // namespace veltrune
