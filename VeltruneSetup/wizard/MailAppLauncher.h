#pragma once

#include <QString>

#include <QCoroTask>

#include <optional>

namespace veltrune {

// Brings up the desktop's mail application (the one that opens "mailto" links) without
// composing anything. The app uses the desktop's default handler; tests install a fake.
class MailAppLauncher {
public:
    virtual ~MailAppLauncher() = default;

    // The mail application's desktop entry id ("thunderbird.desktop"); none when the desktop has
    // no handler for "mailto" or it cannot be started.
    virtual QCoro::Task<std::optional<QString>> mailHandler() = 0;
    // Starts the application `handler` names; false when it could not be started.
    virtual bool open(const QString& handler) = 0;

    // The launcher in use: the desktop's until another is installed.
    static MailAppLauncher& current();
    // Makes `launcher` current (nullptr: back to the desktop's). The caller keeps ownership.
    static void install(MailAppLauncher* launcher);
};

} // namespace veltrune
