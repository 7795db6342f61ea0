#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace veltrune {

// One running app per user. Which launch runs is decided first, before anything else is built:
// the launch that takes an exclusive lock on the user's private runtime folder itself ("veltrune"
// under $XDG_RUNTIME_DIR, a real folder of the user's closed to group and others, opened without
// following a link) runs the app, listens on "app.sock" in it and keeps the lock for its whole
// life. Nothing in the folder can stand in for the lock, and removing files there does not free
// it. A launch that cannot take the lock hands its arguments to that socket and exits; a launch
// that cannot tell (no safe folder) does not run. Only the holder of the lock ever removes the
// socket file, and never while something answers on it.
//
// The hand-over: the launch sends its arguments, each ended by a NUL, then one end byte (0xFF,
// never part of UTF-8 text); the running app, once it has taken them, answers "ok\n" and closes.
// A launch counts its arguments as taken only on that answer; turned away (its connection closed
// without it) or not reached, it tries again every 50 ms within its time.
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
    // How long a later launch keeps trying to have its arguments taken.
    static constexpr int handOverBudgetMs = 10000;
    static constexpr int maximumConnections = 8;
    static constexpr qsizetype maximumBufferedBytes = 256 * 1024;
    // Ends a launch's message.
    static constexpr char messageEnd = '\xff';
    // What the running app answers once it has taken a launch's arguments.
    static const QByteArray acknowledgement;

    // Who runs the app.
    enum class Claim {
        // This launch holds the lock: it runs the app.
        holder,
        // Another launch holds it (or answers on the socket): this one hands over its arguments.
        taken,
        // There is no safe private folder to decide in: this launch must not run (problem()).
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

    // The private folder: what the provider gave, or where the default one is expected when it
    // is unsafe; empty when not known.
    QString folderPath() const { return m_folder; }
    // The socket's path; empty when the private folder is unsafe or unset.
    QString socketPath() const { return m_path; }
    // Why the claim is unavailable, in a sentence; empty when it is not.
    QString problem() const { return m_problem; }

    // Takes the lock when it can (without waiting). Asking again after `holder` answers
    // `holder`.
    Claim claim();
    bool holdsClaim() const { return m_lock >= 0; }

    // Hands `arguments` (without the program's name) to a running instance in one attempt,
    // waiting at most `timeoutMs` to connect and again at most that long for its answer; true
    // when it answered that it took them.
    bool forwardToRunning(const QStringList& arguments, int timeoutMs = 2000);
    // Hands them over, trying again every 50 ms for at most `budgetMs` while the holder is not
    // listening yet or turns the launch away; true when they were taken (this launch should then
    // exit 0).
    bool handOver(const QStringList& arguments, int budgetMs = handOverBudgetMs);

    // Claims when not yet done and, as the holder, listens; a socket file already there was left
    // by an earlier holder and is replaced, unless something answers on it. False when another
    // launch holds the lock or listening fails.
    bool listen();
    // Stops listening, removes the socket file and gives up the lock, so that another launch
    // (the moved copy of the app) can run. listen() claims again.
    void release();

    // The instance of this process that holds the lock; none before a claim or after release.
    static SingleInstance* holderInThisProcess();

    // Peers connected now and the bytes they have sent that are held.
    int openConnections() const { return m_open; }
    qsizetype bufferedBytes() const { return m_buffered; }

    // The arguments as they go over the socket, limits applied, with the end byte.
    static QByteArray encode(const QStringList& arguments);
    // The whole arguments before the end byte (or before the end of `message` without one).
    static QStringList decode(const QByteArray& message);
    // Whether `received` holds a whole message (its end byte).
    static bool complete(const QByteArray& received);
    // What a launch makes of the bytes the running app answered so far.
    enum class Answer { incomplete, taken, wrong };
    static Answer answer(const QByteArray& received);
    // Whether the peer on `socketDescriptor` runs as this process's user.
    static bool sameUser(qintptr socketDescriptor);

Q_SIGNALS:
    // A later launch's arguments arrived.
    void received(const QStringList& arguments);

private:
    void accept();
    void serve(QLocalSocket* socket);

    PeerCheck m_peerCheck;
    QString m_folder;
    QString m_path;
    QString m_problem;
    int m_lock = -1;
    std::unique_ptr<QLocalServer> m_server;
    int m_open = 0;
    qsizetype m_buffered = 0;
};

} // namespace veltrune
