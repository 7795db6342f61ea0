#pragma once

#include "VeltruneSetup/wizard/MailAppLauncher.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

namespace veltrune {

// The desktop's mail application through the freedesktop tools: "xdg-mime query default
// x-scheme-handler/mailto" names its desktop entry, which "gio launch <entry file>" (or, without
// gio, "gtk-launch <entry id>") starts as the desktop would, with no address and no message.
// Programs run from absolute paths with argument lists; nothing goes through a shell.
class DesktopMailAppLauncher final : public MailAppLauncher {
public:
    // The programs and the folders holding applications' desktop entries; an empty program is
    // one the computer does not have.
    struct Programs {
        QString xdgMime;
        QString gio;
        QString gtkLaunch;
        QStringList applicationDirs;
    };
    // One program to start: its path and its arguments.
    struct Launch {
        QString program;
        QStringList arguments;
        bool operator==(const Launch&) const = default;
    };
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

    // The system's programs (found on PATH) and the XDG applications folders.
    static Programs systemPrograms();

    explicit DesktopMailAppLauncher(Programs programs = systemPrograms(), Starter start = detached());

    QCoro::Task<std::optional<QString>> mailHandler() override;
    bool open(const QString& handler) override;

    // The handler named by xdg-mime's answer: its first line, trimmed, when that is a plain
    // desktop entry id (letters, digits, ".", "_", "+", "-", not starting with "-" or ".", ending in
    // ".desktop", no path); none otherwise.
    static std::optional<QString> handlerFromQuery(const QByteArray& output);
    // How to start `handler`: gio with the entry's file when gio and the file are there, else
    // gtk-launch with the id; none without either, or for an id handlerFromQuery would refuse.
    static std::optional<Launch> launchFor(const QString& handler, const Programs& programs);

    // Starts the program detached from the app (QProcess::startDetached).
    static Starter detached();

private:
    Programs m_programs;
    Starter m_start;
};

} // namespace veltrune
