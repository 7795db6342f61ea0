#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace veltrune {

// One running app per user. Which launch runs is decided first, before anything else is built:
// the launch that takes an exclusive lock on "app.lock" in the user's private runtime folder
// ("veltrune" under $XDG_RUNTIME_DIR, a real folder of the user's closed to group and others)
// runs the app, listens on "app.sock" beside it and keeps the lock for its whole life. A launch
// that cannot take the lock hands its arguments to that socket (trying again for a while when
// the holder is still starting) and exits. Only the holder of the lock ever removes the socket
// file, so a launch never takes over a live socket.
//
// Only a peer of the same user is heard (its uid read with SO_PEERCRED). At most 16 arguments of
// at most 8 KiB each are passed on; others are dropped with a warning. At most
// `maximumConnections` peers are served at once and together they may hold at most
// `maximumBufferedBytes`; a connection past either is closed at once.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumArguments = 16;
    static constexpr qsizetype maximumArgumentBytes = 8 * 1024;
    // How long a peer may take to send its arguments.
    static constexpr int peerTimeoutMs = 2000;
    // How long a later launch keeps trying to reach the holder of the lock.
    static constexpr int handOverBudgetMs = 10000;
    static constexpr int maximumConnections = 8;
    static constexpr qsizetype maximumBufferedBytes = 256 * 1024;

    // Who runs the app.
    enum class Claim {
        // This launch holds the lock: it runs the app.
        holder,
        // Another launch holds it: this one hands over its arguments.
        taken,
        // There is no safe private folder: this launch runs alone, unreachable.
        unavailable,
    };

    // Whether a connected peer may be heard: by default, whether its uid is ours.
    using PeerCheck = std::function<bool(qintptr socketDescriptor)>;
    // The private folder, created when missing; throws when it is unsafe. By default the
    // desktop terminal launcher's private folder.
    using FolderProvider = std::function<QString()>;

    explicit SingleInstance(FolderProvider folder = {}, PeerCheck peerCheck = {}, QObject* parent = nullptr);
    // The holder stops listening (its socket file goes) and gives up the lock.
    ~SingleInstance() override;

    // The socket's path; empty when the private folder is unsafe or unset.
    QString socketPath() const { return m_path; }
    QString lockPath() const;

    // Takes the lock when it can (without waiting). Asking again after `holder` answers
    // `holder`.
    Claim claim();
    bool holdsClaim() const { return m_lock >= 0; }

    // Hands `arguments` (without the program's name) to a running instance in one attempt;
    // true when one took them.
    bool forwardToRunning(const QStringList& arguments, int timeoutMs = 2000);
    // Hands them over, trying again every 50 ms for at most `budgetMs` while the holder is not
    // listening yet; true when they were taken (this launch should then exit 0).
    bool handOver(const QStringList& arguments, int budgetMs = handOverBudgetMs);

    // Claims when not yet done and, as the holder, listens; a socket file already there was left
    // by an earlier holder and is replaced. False when another launch holds the lock or
    // listening fails.
    bool listen();
    // Stops listening, removes the socket file and gives up the lock, so that another launch
    // (the moved copy of the app) can run. listen() claims again.
    void release();

    // The instance of this process that holds the lock; none before a claim or after release.
    static SingleInstance* holderInThisProcess();

    // Peers connected now and the bytes they have sent that are held.
    int openConnections() const { return m_open; }
    qsizetype bufferedBytes() const { return m_buffered; }

    // The arguments as they go over the socket, limits applied.
    static QByteArray encode(const QStringList& arguments);
    static QStringList decode(const QByteArray& message);
    // Whether the peer on `socketDescriptor` runs as this process's user.
    static bool sameUser(qintptr socketDescriptor);

Q_SIGNALS:
    // A later launch's arguments arrived.
    void received(const QStringList& arguments);

private:
    void accept();
    void serve(QLocalSocket* socket);

    PeerCheck m_peerCheck;
    QString m_path;
    int m_lock = -1;
    std::unique_ptr<QLocalServer> m_server;
    int m_open = 0;
    qsizetype m_buffered = 0;
};

} // namespace veltrune
