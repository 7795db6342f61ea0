#pragma once

#include "hosted/local/ProcNetTcp.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace veltrune {

using ListenerOwners = ProcNetTcp::ListenerOwners;

struct LocalWebClientProbeOptions {
    quint16 port = 4820;
    // How long a connection may take before the web client counts as stopped.
    double limitSeconds = 1.5;
    // Who listens on the port; the kernel's TCP tables unless a test says otherwise.
    ListenerOwners owners;
    // The user the web client must belong to; the process's own unless a test says otherwise.
    std::optional<std::uint32_t> uid;
};

// Whether the local web client runs on this Mac: something accepts a TCP connection on
// 127.0.0.1 and the port within the limit (nothing is ever sent on it; it is closed at once), and
// every listening socket that takes such a connection belongs to the signed-in user. Any local
// program may listen on the port; one of another user must not be offered as the user's own
// signed-in client, so it counts as stopped, as do unreadable socket tables.
class LocalWebClientProbe : public QObject {
    Q_OBJECT
public:
    enum class State { checking, running, stopped };
    Q_ENUM(State)

    explicit LocalWebClientProbe(LocalWebClientProbeOptions options = {}, QObject* parent = nullptr);

    State state() const { return m_state; }
    quint16 port() const { return m_options.port; }
    // "127.0.0.1:" and the port.
    QString address() const;
    // The web client's root page: "http://" + address() + "/".
    QUrl url() const;

    // Sets `checking`, then `running` or `stopped`. Checks do not wait for each other: the last
    // to end decides. Main thread.
    QCoro::Task<void> check();

    // True when a connection to 127.0.0.1:`port` is accepted within `limitSeconds` (on the
    // components' clock); the connection is closed without a byte sent either way, and a late
    // answer changes nothing.
    static QCoro::Task<bool> accepts(quint16 port, double limitSeconds);

    // The listeners' owners from /proc/net/tcp and /proc/net/tcp6.
    static ListenerOwners systemListenerOwners();

Q_SIGNALS:
    void stateChanged(veltrune::LocalWebClientProbe::State state);

private:
    void setState(State state);
    bool ownedByUser() const;

    LocalWebClientProbeOptions m_options;
    State m_state = State::checking;
};

} // namespace veltrune
