#pragma once

#include "platform/PrivateFolder.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

#include <sys/types.h>

class QFileSystemWatcher;
class QLocalSocket;
class QSocketNotifier;
class QTimer;

namespace veltrune {

// One running app per user. Which launch runs is decided first, before anything else is built
// (before any application object): the launch that takes an exclusive lock on the user's private
// folder itself (PrivateFolder: "veltrune" in $XDG_RUNTIME_DIR, or in "runtime-<user>" in the
// temporary folder) runs the app, listens on "app.sock" in it and keeps the lock for its whole
// life. Nothing in the folder can stand in for the lock, and removing files there does not free
// it. A launch that cannot take the lock hands its arguments to that socket and exits; a launch
// that cannot tell (no private folder can be had) does not run.
//
// The hand-over: the launch sends its arguments, each ended by a NUL, then one end byte (0xFF,
// never part of UTF-8 text). The running app, once it has handed them on, answers "ok\n" and
// closes; whenever it turns the launch away (at its limits, too slow, too long, not heard, or
// because it is quitting) it says "busy\n" and closes. A launch counts its arguments as taken on "ok", and also when the peer
// closes cleanly after the whole message without a word (an app from before "busy" existed took
// it that way). Turned away or not reached, it tries to take the lock itself, and otherwise tries
// again every 50 ms within its time; a peer that keeps the connection open without answering
// does not answer. Only a socket of the launch's own user is handed anything.
//
// The holder removes only the socket file it made itself (same device and inode), and never one
// that answers. It watches its folder and socket: when either is removed or replaced under it, it
// claims a fresh folder and listens again, so later launches still find it. Once the app quits
// (release()) it takes nothing more: the socket and lock go first, and launches mid-hand-over are
// told "busy", so that they run the app themselves.
//
// Only a peer of the same user is heard (its uid read with SO_PEERCRED). At most 16 arguments of
// at most 8 KiB each are passed on; others are dropped with a warning. At most
// `maximumConnections` peers are served at once and together they may hold at most
// `maximumBufferedBytes`; a connection past either is turned away at once. Past the count, a
// connection whose whole message is already there is taken at once instead (nothing of it is
// kept), so that launches that wrote to a stopped app reach it when it goes on.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumArguments = 16;
    static constexpr qsizetype maximumArgumentBytes = 8 * 1024;
    // How long a peer may take to send its arguments.
    static constexpr int peerTimeoutMs = 2000;
    // How long a later launch keeps trying to have its arguments taken.
    static constexpr int handOverBudgetMs = 10000;
    static constexpr int maximumConnections = 8;
    static constexpr qsizetype maximumBufferedBytes = 256 * 1024;
    // Ends a launch's message.
    static constexpr char messageEnd = '\xff';
    // What the running app answers once it has taken a launch's arguments.
    static const QByteArray acknowledgement;
    // What it answers when it turns a launch away: try again.
    static const QByteArray busy;

    // Who runs the app.
    enum class Claim {
        // This launch holds the lock: it runs the app.
        holder,
        // Another launch holds it (or answers on the socket): this one hands over its arguments.
        taken,
        // No private folder can be had to decide in: this launch must not run (problem()).
        unavailable,
    };

    // How one try to hand arguments over went.
    enum class Attempt {
        // The running app has them.
        taken,
        // It turned this launch away, or closed before taking them.
        turnedAway,
        // Nothing of this user listens on the socket.
        unreachable,
        // Connected, but no answer within the time.
        unanswered,
    };

    // How a launch's hand-over ended.
    enum class HandOver {
        // The running app has the arguments: this launch ends.
        taken,
        // No app answered and this launch took the lock: it runs the app itself.
        claimed,
        // The running app did not answer within the time.
        unanswered,
    };

    // Whether a connected peer may be heard: by default, whether its uid is ours.
    using PeerCheck = std::function<bool(qintptr socketDescriptor)>;

    explicit SingleInstance(PrivateFolder folder = {}, PeerCheck peerCheck = {}, QObject* parent = nullptr);
    // The holder stops listening (its own socket file goes) and gives up the lock.
    ~SingleInstance() override;

    // The private folder where it was last found (or where it is expected).
    QString folderPath() const { return m_folderPath; }
    // The socket's path in it.
    QString socketPath() const { return m_path; }
    // Why the claim is unavailable; none when it is not.
    const std::optional<PrivateFolderProblem>& problem() const { return m_problem; }

    // Takes the lock when it can (without waiting), opening (and making) the private folder
    // afresh. Asking again after `holder` answers `holder`.
    Claim claim();
    bool holdsClaim() const { return m_lock >= 0; }

    // One try: hands `arguments` (without the program's name) to the running app, waiting at
    // most `timeoutMs` in all.
    Attempt forwardToRunning(const QStringList& arguments, int timeoutMs = 2000);
    // Hands them over within `budgetMs`. Turned away or not reached, the launch tries to take
    // the lock (an app that has quit left it) and otherwise tries again every 50 ms.
    HandOver handOver(const QStringList& arguments, int budgetMs = handOverBudgetMs);

    // Claims when not yet done and, as the holder, listens and watches the folder; a socket
    // file already there was left by an earlier holder and is replaced, unless something
    // answers on it. False when another launch holds the lock or listening fails; a holder
    // that could not listen keeps watching and tries again now and then.
    bool listen();
    // Turns away the launches being served, stops listening, removes the socket file it made
    // and gives up the lock, so that another launch (the moved copy of the app, or any launch
    // once this app quits) can run. listen() claims again.
    void release();
    // Whether this instance listens now.
    bool listening() const { return m_listener >= 0; }

    // The instance of this process that holds the lock; none before a claim or after release.
    static SingleInstance* holderInThisProcess();

    // Peers connected now and the bytes they have sent that are held.
    int openConnections() const { return int(m_peers.size()); }
    qsizetype bufferedBytes() const { return m_buffered; }

    // The arguments as they go over the socket, limits applied, with the end byte.
    static QByteArray encode(const QStringList& arguments);
    // The whole arguments before the end byte (or before the end of `message` without one).
    static QStringList decode(const QByteArray& message);
    // Whether `received` holds a whole message (its end byte).
    static bool complete(const QByteArray& received);
    // What a launch makes of the bytes the running app answered so far.
    enum class Answer { incomplete, taken, busy, wrong };
    static Answer answer(const QByteArray& received);
    // Whether the peer on `socketDescriptor` runs as this process's user.
    static bool sameUser(qintptr socketDescriptor);

Q_SIGNALS:
    // A later launch's arguments arrived.
    void received(const QStringList& arguments);

private:
    struct Peer;

    void accept();
    void serve(qintptr descriptor);
    // Past the limit: takes the peer's whole message when it is already there, else turns it away.
    void takeWaiting(int fd);
    // Ends a peer's connection, saying "busy" first.
    void turnAway(const std::shared_ptr<Peer>& peer, const char* why);
    // Turns away every launch whose arguments are not yet taken.
    void turnAwayTheServed();
    // Closes every connection at once, without a word.
    void dropPeers();
    bool startListening();
    void stopListening();
    void watch();
    void lookNowAndThen();
    void checkFolder();
    // Its folder removed or replaced: claims a fresh one while still holding the old lock.
    void claimFreshFolder();

    PrivateFolder m_folder;
    PeerCheck m_peerCheck;
    QString m_folderPath;
    QString m_path;
    std::optional<PrivateFolderProblem> m_problem;
    int m_lock = -1;
    int m_listener = -1;
    // The socket file this instance made: device and inode.
    dev_t m_socketDevice = 0;
    ino_t m_socketInode = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::unique_ptr<QTimer> m_poll;
    std::unordered_map<QLocalSocket*, std::shared_ptr<Peer>> m_peers;
    qsizetype m_buffered = 0;
};

} // namespace veltrune
