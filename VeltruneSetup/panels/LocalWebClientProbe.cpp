/*
 * Probes for the local web client. check() connects to the loopback port and races the
 * connection's answer against a timer. It then requires every listener on that port to belong to
 * the configured user. The state moves from checking to running or stopped, and stateChanged fires
 * only on a real change. At construction, unset options take the system's listener table and the
 * process's uid.
 */
#include "VeltruneSetup/panels/LocalWebClientProbe.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "hosted/local/ProcNetTcp.h"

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
    // The connected, error and timer callbacks may each fire; only the first sets the result.
    bool finished = false;

    void finish(bool accepted) {
        if (finished) {
            return;
        }
        finished = true;
        // Aborting drops the connection before any byte is sent; any later callback returns at the
        // guard.
        socket.abort();
        promise.addResult(accepted);
        promise.finish();
    }
};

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
    // The probe may be destroyed during the await; the guard keeps setState off a dead object.
    const QPointer<LocalWebClientProbe> self(this);
    setState(State::checking);
    const bool accepted = co_await accepts(m_options.port, m_options.limitSeconds);
    if (!self) {
        co_return;
    }
    // An accepted connection is not enough: a listener owned by another user makes the state
    // stopped.
    setState(accepted && ownedByUser() ? State::running : State::stopped);
}

bool LocalWebClientProbe::ownedByUser() const {
    return ProcNetTcp::onlyListenersOf(m_options.owners, m_options.port, *m_options.uid);
}

QCoro::Task<bool> LocalWebClientProbe::accepts(quint16 port, double limitSeconds) {
    // Shared ownership keeps the socket and promise alive until this coroutine ends. The callbacks
    // use the raw pointer with the socket as their context, so they go away along with it.
    const auto attempt = std::make_shared<Attempt>();
    attempt->promise.start();
    QFuture<bool> answer = attempt->promise.future();
    Attempt* raw = attempt.get();
    QObject::connect(&raw->socket, &QAbstractSocket::connected, &raw->socket, [raw] { raw->finish(true); });
    QObject::connect(&raw->socket, &QAbstractSocket::errorOccurred, &raw->socket,
                     [raw] { raw->finish(false); });
    UiEnv::current().scheduler().after(limitSeconds, &raw->socket, [raw] { raw->finish(false); });
    // Connecting only after every handler is in place, so that no answer is missed.
    raw->socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    const bool accepted = co_await answer;
    co_return accepted;
}

ListenerOwners LocalWebClientProbe::systemListenerOwners() {
    return ProcNetTcp::systemListenerOwners();
}

} // namespace veltrune
