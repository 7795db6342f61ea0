#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <filesystem>
#include <functional>

class QWidget;

namespace veltrune {

// Offers to move an app that runs from a place that does not last (a removable medium, an
// AppImage mount) into the user's applications folder, moves it, registers it and its links
// with the desktop, starts the moved copy and quits. Everything runs with argument vectors in
// the user's home: no administrator rights, no shell.
class AppRelocation {
public:
    struct Options {
        // This build carries the agent runtime.
        bool distributed = false;
        // The running program ("<tree>/bin/Veltrune").
        std::filesystem::path program;
        // It runs from a place that does not last (AppLocation::isTransient).
        bool transient = false;
        // The user's home folder: the app goes to "Applications/Veltrune" in it.
        std::filesystem::path home;
        // Where the desktop entry goes.
        std::filesystem::path applicationsFolder;
        // Starts a program detached; false when it could not be started.
        std::function<bool(const QString& program)> start;
        // Asks the application to quit.
        std::function<void()> quit;
        // The alerts' window; none: application-modal.
        QPointer<QWidget> parent;
    };

    // The running app's options: the Bundle's runtime build, QCoreApplication's program, $HOME,
    // the data home's applications folder, QProcess::startDetached and QCoreApplication::quit.
    static Options current();

    // True only when the moved copy was started and this one is quitting. Main thread.
    static QCoro::Task<bool> offerMoveToApplications(Options options);
};

} // namespace veltrune
