/*
 * Runs the "Uninstall Veltrune…" flow as a coroutine on the main thread. current() fills Options
 * with the running app's paths and with callbacks that all share one DesktopTerminalLauncher;
 * confirmUninstall() uses only those Options. The flow finds the script, reports its absence, and
 * asks for confirmation, adding a note when the app owns no tree of its own. It then copies the
 * script and writes a command file into the private folder, opens that file in a terminal and
 * quits. If reading, writing or opening throws, nothing has been removed, and the app stays open
 * and shows the command to run by hand.
 */
#include "VeltruneSetup/shell/Uninstaller.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "hosted/local/VeltruneLinks.h"
#include "platform/AppLocation.h"
#include "platform/DesktopTerminalLauncher.h"
#include "platform/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>
#include <optional>

namespace veltrune {

namespace {

// The download page as a person types it: without its scheme.
QString downloadAddress() {
    QString address = VeltruneLinks::download().toString();
    const qsizetype scheme = address.indexOf(QStringLiteral("://"));
    return scheme >= 0 ? address.mid(scheme + 3) : address;
}

} // namespace

Uninstaller::Options Uninstaller::current(QWidget* parent) {
    // Shared, so both callbacks below keep the same launcher alive for as long as any copy of the
    // Options exists.
    auto launcher = std::make_shared<DesktopTerminalLauncher>();
    Options options;
    options.tree = AppLocation::installTree();
    options.program = QCoreApplication::applicationFilePath().toStdString();
    options.home = QDir::homePath().toStdString();
    options.dataHome = Paths::dataHome();
    options.writePrivateFile = [launcher](const QString& fileName, const QByteArray& content) {
        return launcher->writePrivateFile(fileName, content);
    };
    options.openInTerminal = [launcher](const QString& path) { launcher->openWindow(path); };
    // Queued, so the quit runs from the event loop after the coroutine has finished, not inside
    // the call to quit().
    options.quit = [] { QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection); };
    options.parent = parent;
    return options;
}

QCoro::Task<void> Uninstaller::confirmUninstall(Options options) {
    // Looked up under the install tree or the data home; nullopt when neither holds it.
    const std::optional<std::filesystem::path> script = AppLocation::uninstaller(options.tree, options.dataHome);
    if (!script) {
        // Built before the co_await: g++ 12 mishandles temporaries inside a co_await expression.
        const Alert missing{QStringLiteral("Veltrune's uninstaller isn't on this Mac."),
                            QStringLiteral("Download Veltrune again from ") + downloadAddress() +
                                QStringLiteral(" to get it."),
                            {}};
        co_await AlertPresenter::current().ask(options.parent.data(), missing);
        co_return;
    }

    // nullopt when the program sits in a prefix it shares with others; the command file then names
    // no tree, and the confirmation says so.
    const std::optional<std::filesystem::path> owned = AppLocation::ownedTree(options.program, options.home);
    QString text = QStringLiteral(
        "This removes Veltrune and the service that lets your phone use this Mac. Your settings and chat history on "
        "this Mac are kept, so installing again picks up where you left off. Terminal opens to finish; it may ask "
        "for your password.");
    if (!owned) {
        text += QStringLiteral(" Veltrune's own files stay where they are, because they share a folder with other "
                               "programs.");
    }
    const Alert confirm{
        QStringLiteral("Uninstall Veltrune?"),
        text,
        {AlertButton{QStringLiteral("Uninstall"), AlertButton::Role::normal, true},
         AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel, false}},
        Alert::Style::warning};
    // Button 0 is "Uninstall"; any other answer, Cancel or a dismissal, leaves without changing
    // anything.
    if (co_await AlertPresenter::current().ask(options.parent.data(), confirm) != 0) {
        co_return;
    }

    const QString scriptPath = QString::fromStdString(script->string());
    bool started = false;
    try {
        QFile source(scriptPath);
        if (!source.open(QIODevice::ReadOnly)) {
            throw std::runtime_error("The uninstall script cannot be read: " + source.errorString().toStdString());
        }
        // The terminal runs this copy in the private folder rather than the script where it was
        // found.
        const QString copied = options.writePrivateFile(QStringLiteral("uninstall.sh"), source.readAll());
        const QString command = options.writePrivateFile(
            QStringLiteral("Uninstall Veltrune.command"),
            AppLocation::uninstallCommand(copied, owned ? std::optional<QString>(QString::fromStdString(owned->string()))
                                                        : std::nullopt));
        options.openInTerminal(command);
        // Set only after openInTerminal has returned without throwing.
        started = true;
    } catch (const std::exception&) {
        // Any std::exception from the read, either write or the terminal launch ends up here.
        started = false;
    }
    if (!started) {
        // Nothing has been uninstalled: the app keeps running and says how to do it by hand.
        const Alert failed{QStringLiteral("Veltrune couldn't start its uninstaller."),
                           QStringLiteral("Run this in Terminal: '") + scriptPath + QLatin1Char('\''),
                           {}};
        co_await AlertPresenter::current().ask(options.parent.data(), failed);
        co_return;
    }
    // quit may be left empty, and an empty std::function would throw if called, so it is checked
    // first.
    if (options.quit) {
        options.quit();
    }
}

} // namespace veltrune
