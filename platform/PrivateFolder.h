#pragma once

#include <QString>

#include <sys/types.h>

#include <optional>
#include <stdexcept>

namespace veltrune {

// Why a private folder cannot be used, and where.
struct PrivateFolderProblem {
    enum class Fault {
        // A symbolic link stands where the folder should be.
        link,
        // Something that is not a folder stands there (a file, a socket, ...).
        notFolder,
        // The folder belongs to another user (`owner`).
        otherOwner,
        // Other users may open the folder.
        openToOthers,
        // The folder's path leaves no room for a socket's name.
        tooLong,
        // The folder cannot be made or opened (`detail` says why).
        unusable,
    };

    Fault fault = Fault::unusable;
    // The path the fault is about.
    QString path;
    // Who owns what stands there, for `otherOwner`, `link` and `notFolder`.
    uid_t owner = 0;
    // The system's own words for `unusable`.
    QString detail;
    // Why the folder lies in the temporary folder rather than in $XDG_RUNTIME_DIR; empty when
    // $XDG_RUNTIME_DIR was used.
    QString fallbackReason;

    // The fault in a sentence.
    QString sentence() const;

    bool operator==(const PrivateFolderProblem&) const = default;
};

class PrivateFolderError : public std::runtime_error {
public:
    explicit PrivateFolderError(PrivateFolderProblem problem);
    const PrivateFolderProblem& problem() const { return m_problem; }

private:
    PrivateFolderProblem m_problem;
};

// The user's private folder, "veltrune", where the app keeps what nobody else may read or swap:
// the single-instance lock and socket and the terminal scripts. It lies in $XDG_RUNTIME_DIR when
// that is an absolute path to a folder of the user's, closed to group and others, short enough
// for a socket path in it. $XDG_RUNTIME_DIR is the session's own setting: a link there is
// followed, and what it leads to is checked on the open descriptor. When it names a missing
// folder, that folder is made as Qt makes it (mode 0700, only where its parent lets the user,
// never through a link), so that the app's own start-up making it changes no later launch's
// choice. Otherwise the folder lies in "runtime-<user>" in the system's temporary folder (Qt's
// own convention for an unusable runtime folder), made mode 0700 when missing and checked like
// $XDG_RUNTIME_DIR; that one is never loosened or given up for another: when it is not private,
// nothing is used. "runtime-<user>" and "veltrune" are opened without following a link and
// checked on the open descriptor; whose they are is read before they are opened, so that another
// user's folder that can't be opened is named as such. "veltrune" is made mode 0700; when the
// user's own folder there is open to others it is closed (nobody else could reach into it through
// its private parent). Every launch with the same environment finds the same folder.
class PrivateFolder {
public:
    struct Places {
        // $XDG_RUNTIME_DIR; default: read from the environment at each open().
        std::optional<QString> runtimeDirectory;
        // The system's temporary folder; default: QDir::tempPath(), "/tmp" when that is not an
        // absolute folder.
        std::optional<QString> temporaryDirectory;
        // Who must own the folders; default: this process's effective user.
        std::optional<uid_t> owner;
    };

    // An open folder: its descriptor (closed when this goes) and its path.
    class Opened {
    public:
        Opened(int fd, QString path) : m_fd(fd), m_path(std::move(path)) {}
        ~Opened();
        Opened(Opened&& other) noexcept;
        Opened& operator=(Opened&& other) noexcept;
        Opened(const Opened&) = delete;
        Opened& operator=(const Opened&) = delete;

        int fd() const { return m_fd; }
        const QString& path() const { return m_path; }
        // Hands the descriptor over: it is no longer closed here.
        int release();

    private:
        int m_fd = -1;
        QString m_path;
    };

    // Room kept in the folder's path for a socket's file name: "veltrune/" and a name of up to
    // this many bytes must fit a socket address.
    static constexpr int socketNameRoom = 16;

    PrivateFolder() = default;
    explicit PrivateFolder(Places places) : m_places(std::move(places)) {}

    // Opens the folder, making it (and the temporary folder's "runtime-<user>") when missing.
    // Throws PrivateFolderError.
    Opened open() const;
    // Where the folder lies (or would), without making or checking anything beyond choosing
    // between $XDG_RUNTIME_DIR and the temporary folder (a missing $XDG_RUNTIME_DIR is made, as
    // open() does, so that both choose alike).
    QString path() const;

    // "runtime-<user>" in the temporary folder.
    QString fallbackBase() const;
    // The $XDG_RUNTIME_DIR in use; empty when unset.
    QString runtimeDirectory() const;
    // Why $XDG_RUNTIME_DIR cannot hold the folder (made when missing, as open() does); empty when
    // it can.
    QString runtimeDirectoryUnusable() const;

private:
    uid_t owner() const;

    Places m_places;
};

} // namespace veltrune
