#pragma once

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <filesystem>
#include <functional>

namespace veltrune {

// "Uninstall Veltrune…": finds the agent service's uninstall script, asks, copies the script and
// a small command file that runs it for this app into the user's private runtime folder, opens
// that file in a terminal window and quits. The script does the removing: of the app's tree
// only when the app owns one alone; an app in a shared prefix ("~/.local", "/usr") keeps its
// files, and the confirmation says so.
class Uninstaller {
public:
    struct Options {
        // The app's install prefix, where its own copy of the uninstall script is looked for.
        std::filesystem::path tree;
        // The running program and the user's home folder: they decide whether the app owns a
        // tree the script may remove ("--app", AppLocation::ownedTree).
        std::filesystem::path program;
        std::filesystem::path home;
        // $XDG_DATA_HOME.
        std::filesystem::path dataHome;
        // Writes a file into the private folder (PrivateFolder: the user's own and closed to
        // everyone else), exclusively and without following links, mode 0700;
        // returns its path. Throws on failure.
        std::function<QString(const QString& fileName, const QByteArray& content)> writePrivateFile;
        // Opens a terminal window running the file. Throws when no window could be started.
        std::function<void(const QString& path)> openInTerminal;
        // Asks the application to quit.
        std::function<void()> quit;
        // The alerts' window; none: application-modal.
        QPointer<QWidget> parent;
    };

    // The running app's options: its tree, the data home, the desktop terminal launcher's
    // private folder and window, QCoreApplication::quit.
    static Options current(QWidget* parent);

    // The whole flow. Main thread.
    static QCoro::Task<void> confirmUninstall(Options options);
};

} // namespace veltrune
