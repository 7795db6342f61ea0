/*
 * Maps the Add a computer sheet's picker choices to their raw values, labels and the values sent
 * to the store. It also derives what the command view shows from the minted command's listed
 * state. The choice functions are switches over the enums. The return after each switch covers a
 * value outside the enum and yields an empty string or none.
 */
#include "VeltruneSetup/dashboard/AddComputerPresenter.h"

#include "hosted/format/VTTime.h"

namespace veltrune {

namespace AddComputerChoices {

QString rawValue(SystemChoice choice) {
    switch (choice) {
    case SystemChoice::linux: return QStringLiteral("linux");
    case SystemChoice::wsl: return QStringLiteral("wsl");
    case SystemChoice::notSure: return QStringLiteral("notSure");
    }
    return {};
}

QString label(SystemChoice choice) {
    switch (choice) {
    case SystemChoice::linux: return QStringLiteral("Linux");
    case SystemChoice::wsl: return QStringLiteral("Windows with WSL");
    case SystemChoice::notSure: return QStringLiteral("Not sure");
    }
    return {};
}

// "Not sure" sends no platform at all, not a string.
std::optional<QString> platformSent(SystemChoice choice) {
    switch (choice) {
    case SystemChoice::linux: return QStringLiteral("linux");
    case SystemChoice::wsl: return QStringLiteral("wsl");
    case SystemChoice::notSure: return std::nullopt;
    }
    return std::nullopt;
}

QString rawValue(SupervisorChoice choice) {
    switch (choice) {
    case SupervisorChoice::systemd: return QStringLiteral("systemd");
    case SupervisorChoice::docker: return QStringLiteral("docker");
    case SupervisorChoice::terminal: return QStringLiteral("terminal");
    case SupervisorChoice::notSure: return QStringLiteral("notSure");
    }
    return {};
}

QString label(SupervisorChoice choice) {
    switch (choice) {
    case SupervisorChoice::systemd: return QStringLiteral("Service (systemd)");
    case SupervisorChoice::docker: return QStringLiteral("Docker");
    case SupervisorChoice::terminal: return QStringLiteral("In a terminal");
    case SupervisorChoice::notSure: return QStringLiteral("Not sure");
    }
    return {};
}

// Sent values differ from the raw values: Docker sends "container" and the terminal choice sends
// "foreground".
std::optional<QString> supervisorSent(SupervisorChoice choice) {
    switch (choice) {
    case SupervisorChoice::systemd: return QStringLiteral("systemd");
    case SupervisorChoice::docker: return QStringLiteral("container");
    case SupervisorChoice::terminal: return QStringLiteral("foreground");
    case SupervisorChoice::notSure: return std::nullopt;
    }
    return std::nullopt;
}

} // namespace AddComputerChoices

// "  " is not ready and " db1 " is, but the name itself is returned untrimmed to nobody; only the
// check trims.
bool addComputerNameReady(const QString& name) {
    return !name.trimmed().isEmpty();
}

// A command that is not yet in the listed commands counts as "pending".
QString mintedState(const std::optional<QString>& listedState) {
    return listedState.value_or(QStringLiteral("pending"));
}

// Only "expired" and "revoked" get their own faces. Every other state, "pending" and "redeemed"
// included, shows the command.
CommandFace commandFace(const QString& state) {
    if (state == QStringLiteral("expired")) {
        return CommandFace::expired;
    }
    if (state == QStringLiteral("revoked")) {
        return CommandFace::revoked;
    }
    return CommandFace::command;
}

// The expired copy carries a body and an error code. The revoked copy has only a title and the
// try-again fix.
ErrorCopy expiredCommandCopy() {
    ErrorCopy copy;
    copy.title = QStringLiteral("This command expired.");
    copy.body = QStringLiteral("Create a new one to add the computer.");
    copy.fix = ErrorCopy::Fix::tryAgain;
    copy.code = QStringLiteral("enrollment_token_invalid");
    return copy;
}

ErrorCopy revokedCommandCopy() {
    ErrorCopy copy;
    copy.title = QStringLiteral("This command was revoked.");
    copy.fix = ErrorCopy::Fix::tryAgain;
    return copy;
}

// Searches linearly by id. Returns an empty name when no listed entry has the minted id.
QString mintedMachineName(const MintedSetupCommand& minted, const std::vector<SetupCommandSummary>& commands) {
    for (const SetupCommandSummary& command : commands) {
        if (command.id == minted.id) {
            return command.scope.machineName;
        }
    }
    return {};
}

// A missing command and an expiry that VTTime::parse rejects both give the short title. Otherwise
// the expiry's clock time is formatted in the given locale and zone.
QString leaveTitle(const std::optional<MintedSetupCommand>& minted, const QLocale& locale, const QTimeZone& zone) {
    const std::optional<QDateTime> expiry = minted ? VTTime::parse(minted->expiresAt) : std::nullopt;
    if (!expiry) {
        return QStringLiteral("Leave setup?");
    }
    return QStringLiteral("Leave setup? The command still works until ") + VTTime::clock(*expiry, locale, zone) +
           QStringLiteral(".");
}

} // namespace veltrune
