#include "platform/SystemSettingsOpener.h"

#include <QDir>

namespace veltrune {

namespace {

SystemSettingsOpener* installedOpener = nullptr;

struct SettingsProgram {
    const char* name;
    // The argument that opens its power page; none when the program is that page.
    const char* page;
};

// In order of preference: GNOME, KDE Plasma, Xfce.
constexpr SettingsProgram settingsPrograms[] = {
    {"gnome-control-center", "power"},
    {"systemsettings", "kcm_powerdevilprofilesconfig"},
    {"xfce4-power-manager-settings", nullptr},
};

} // namespace

SystemSettingsOpener& SystemSettingsOpener::current() {
    static DesktopSystemSettingsOpener desktop;
    return installedOpener ? *installedOpener : desktop;
}

void SystemSettingsOpener::install(SystemSettingsOpener* opener) {
    installedOpener = opener;
}

DesktopSystemSettingsOpener::DesktopSystemSettingsOpener() : DesktopSystemSettingsOpener(Options{}) {}

DesktopSystemSettingsOpener::DesktopSystemSettingsOpener(Options options) : m_options(std::move(options)) {
    if (!m_options.findProgram) {
        m_options.findProgram = DesktopPrograms::findOnPath;
    }
    if (!m_options.start) {
        m_options.start = DesktopPrograms::startDetached;
    }
}

QStringList DesktopSystemSettingsOpener::commandLine() const {
    for (const SettingsProgram& candidate : settingsPrograms) {
        const QString program = m_options.findProgram(QString::fromLatin1(candidate.name));
        // Only an absolute path: a relative one would depend on the folder the app runs in.
        if (program.isEmpty() || !QDir::isAbsolutePath(program)) {
            continue;
        }
        QStringList arguments{program};
        if (candidate.page != nullptr) {
            arguments.append(QString::fromLatin1(candidate.page));
        }
        return arguments;
    }
    return {};
}

bool DesktopSystemSettingsOpener::available() const {
    return !commandLine().isEmpty();
}

bool DesktopSystemSettingsOpener::openEnergySettings() {
    const QStringList arguments = commandLine();
    if (arguments.isEmpty()) {
        return false;
    }
    return m_options.start(arguments.constFirst(), arguments.mid(1));
}

} // namespace veltrune
