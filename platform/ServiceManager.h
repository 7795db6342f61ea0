#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <filesystem>
#include <optional>

namespace veltrune {

// The user's service manager, systemd's user instance, driven through `systemctl --user`.
// A job's label names the unit "<label>.service", whose file lies in the user's unit folder.
// This type only says which program to run with which arguments and reads its answers; the
// caller runs the program.
//
//   job operation          systemctl --user ...
//   print (state)          show -p ActiveState,LoadState <unit>
//   enable                 enable <unit>
//   bootstrap (load)       daemon-reload, then start <unit>
//   kickstart -k           restart <unit>
class ServiceManager {
public:
    // The properties of a unit that `show` printed. A unit counts as loaded only when
    // LoadState is "loaded" and as running only when ActiveState is "active".
    struct UnitState {
        std::optional<QString> activeState;
        std::optional<QString> loadState;

        bool loaded() const { return loadState == QStringLiteral("loaded"); }
        bool running() const { return activeState == QStringLiteral("active"); }
        bool operator==(const UnitState&) const = default;
    };

    // `program`: the absolute path of systemctl (or a stand-in); `unitFolder`: the folder of
    // the user's unit files.
    ServiceManager(QString program, std::filesystem::path unitFolder);

    // "/usr/bin/systemctl".
    static QString defaultProgram();

    const QString& program() const { return m_program; }
    const std::filesystem::path& unitFolder() const { return m_unitFolder; }

    static QString unitName(const QString& label);
    std::filesystem::path unitFile(const QString& label) const;
    // Whether the unit's file exists (a link counts, even one to /dev/null).
    bool hasUnitFile(const QString& label) const;

    QStringList printArguments(const QString& label) const;
    QStringList enableArguments(const QString& label) const;
    QStringList reloadArguments() const;
    QStringList startArguments(const QString& label) const;
    QStringList kickstartArguments(const QString& label) const;

    // Reads the "Name=value" lines that `show` prints: line feeds end lines, empty lines are
    // skipped, spaces and tabs around a line are dropped; the first line of each property
    // counts. Output that is not UTF-8 reads as empty.
    static UnitState parseShow(const QByteArray& output);

private:
    QString m_program;
    std::filesystem::path m_unitFolder;
};

} // namespace veltrune
