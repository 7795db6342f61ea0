#pragma once

#include "platform/DesktopPrograms.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace veltrune {

// Opens the part of the desktop's settings where the user chooses when this computer sleeps.
// The app uses the desktop's own settings program; tests install a recording fake. One opener is
// current at a time. Main thread only.
class SystemSettingsOpener {
public:
    virtual ~SystemSettingsOpener() = default;

    // Whether this desktop has a settings program for power and sleep.
    virtual bool available() const = 0;
    // Opens its power settings; false when nothing could be started.
    virtual bool openEnergySettings() = 0;

    // The opener in use: the desktop one until another is installed.
    static SystemSettingsOpener& current();
    // Makes `opener` current (nullptr: back to the desktop one). The caller keeps ownership.
    static void install(SystemSettingsOpener* opener);
};

// The power settings of a Linux desktop: the first settings program found on the PATH of
// "gnome-control-center power", "systemsettings kcm_powerdevilprofilesconfig" and
// "xfce4-power-manager-settings", started detached with an argument vector, never through a shell.
class DesktopSystemSettingsOpener final : public SystemSettingsOpener {
public:
    using FindProgram = DesktopPrograms::FindProgram;
    using Start = DesktopPrograms::Start;

    struct Options {
        // Default: DesktopPrograms::findOnPath.
        FindProgram findProgram;
        // Default: DesktopPrograms::startDetached.
        Start start;
    };

    DesktopSystemSettingsOpener();
    explicit DesktopSystemSettingsOpener(Options options);

    bool available() const override;
    bool openEnergySettings() override;

    // The argument vector (the program's absolute path first) of the first settings program
    // present; empty when there is none.
    QStringList commandLine() const;

private:
    Options m_options;
};

} // namespace veltrune
