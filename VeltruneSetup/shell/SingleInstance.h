#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace veltrune {

// One running app per user. The first instance listens on a local socket, "app.sock" in the
// user's private runtime folder ("veltrune" under $XDG_RUNTIME_DIR, a real folder of the user's
// closed to group and others); a later launch hands it its arguments and exits. Only a peer of
// the same user is heard (its uid read with SO_PEERCRED). At most 16 arguments of at most 8 KiB
// each are passed on; others are dropped with a warning.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr int maximumArguments = 16;
    static constexpr qsizetype maximumArgumentBytes = 8 * 1024;
    // How long a peer may take to send its arguments.
    static constexpr int peerTimeoutMs = 2000;

    // Whether a connected peer may be heard: by default, whether its uid is ours.
    using PeerCheck = std::function<bool(qintptr socketDescriptor)>;
    // The private folder, created when missing; throws when it is unsafe. By default the
    // desktop terminal launcher's private folder.
    using FolderProvider = std::function<QString()>;

    explicit SingleInstance(FolderProvider folder = {}, PeerCheck peerCheck = {}, QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path; empty when the private folder is unsafe or unset.
    QString socketPath() const { return m_path; }

    // Hands `arguments` (without the program's name) to a running instance; true when one took
    // them (this launch should then exit 0).
    bool forwardToRunning(const QStringList& arguments, int timeoutMs = 2000);
    // Becomes the instance later launches reach; false when it cannot listen (the app then
    // runs on its own).
    bool listen();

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

    PeerCheck m_peerCheck;
    QString m_path;
    std::unique_ptr<QLocalServer> m_server;
};

} // namespace veltrune
