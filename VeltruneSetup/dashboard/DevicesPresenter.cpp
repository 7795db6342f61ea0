/*
 * Turns device-session and setup-command records into the texts and flags the dashboard's device
 * rows show. Each function reads only its arguments, so callers pass in the clock, time zone and
 * locale, and the same inputs always give the same result.
 */
#include "VeltruneSetup/dashboard/DevicesPresenter.h"

#include "hosted/format/VTTime.h"
#include "hosted/status/VTStatus.h"

namespace veltrune {

bool showsSignOutOthers(const std::optional<DeviceSessionList>& devices) {
    if (!devices) {
        return false;
    }
    // Counts sessions still signed in (no revokedAt) that this window could sign out. For example,
    // this Mac plus two revocable others gives 2, so the button shows, while a single other gives
    // 1 and leaves the sign-out to that row.
    int others = 0;
    for (const DeviceSession& session : devices->sessions) {
        if (!session.revokedAt && offersSignOut(session)) {
            ++others;
        }
    }
    return others >= 2;
}

QString devicesFooter(const std::optional<DeviceSessionList>& devices) {
    // An absent list yields the empty string, the same as an untruncated one.
    return devices && devices->truncated ? QStringLiteral("Showing the 100 most recent.") : QString();
}

ListFace listFace(bool loaded, bool hasError) {
    if (loaded) {
        return ListFace::rows;
    }
    // Loaded is tested first, so a loaded list shows its rows even while the store also holds an
    // error.
    return hasError ? ListFace::nothing : ListFace::skeleton;
}

QString deviceSubtitle(const DeviceSession& session, const QDateTime& now, const QTimeZone& zone,
                       const QLocale& locale) {
    QStringList parts;
    if (session.current) {
        parts << QStringLiteral("This Mac");
    }
    // A createdAt that fails to parse drops its part rather than showing a placeholder. The
    // current session then reads just "This Mac".
    if (const std::optional<QDateTime> created = VTTime::parse(session.createdAt)) {
        parts << QStringLiteral("Signed in ") + VTTime::relative(*created, now, zone, locale);
    }
    if (!session.current) {
        if (const std::optional<QDateTime> active = VTTime::parse(session.risk.lastActiveAt)) {
            parts << QStringLiteral("active ") + VTTime::relative(*active, now, zone, locale);
        }
    }
    // With no part applying, for example a non-current session with neither time parsable, the
    // result is the empty string.
    return parts.join(QStringLiteral(" · "));
}

std::vector<QString> deviceRiskChips(const DeviceSession& session) {
    std::vector<QString> chips;
    for (const QString& chip : VTStatus::riskChips(session.risk.signals)) {
        // The linear search keeps each text at its first occurrence, so later repeats are dropped
        // and the order VTStatus gives is kept.
        if (std::find(chips.begin(), chips.end(), chip) == chips.end()) {
            chips.push_back(chip);
        }
    }
    return chips;
}

bool hasNamesake(const std::optional<DeviceSessionList>& devices, const DeviceSession& session) {
    if (!devices) {
        return false;
    }
    for (const DeviceSession& other : devices->active()) {
        // Comparing ids skips the session itself, so a name counts as shared only when a second
        // listed session carries it.
        if (other.id != session.id && other.deviceName == session.deviceName) {
            return true;
        }
    }
    return false;
}

bool offersSignOut(const DeviceSession& session) { return !session.current && session.revocable; }

QString signOutDeviceTitle(const std::optional<DeviceSession>& pending) {
    return QStringLiteral("Sign out ") + (pending ? pending->deviceName : QStringLiteral("this device")) +
           QStringLiteral("?");
}

QString setupCommandSubtitle(const SetupCommandSummary& command, const QDateTime& now, const QTimeZone& zone,
                             const QLocale& locale) {
    const std::optional<QDateTime> expiry = VTTime::parse(command.expiresAt);
    if (!expiry) {
        return {};
    }
    // States are matched as exact strings. Any other state falls through to the creation time
    // below.
    if (command.state == QStringLiteral("pending")) {
        return QStringLiteral("Expires ") + VTTime::clock(*expiry, locale, zone);
    }
    if (command.state == QStringLiteral("redeemed")) {
        return QStringLiteral("Used");
    }
    // Falling back to the expiry means an unparsable createdAt still yields a time, since the
    // expiry is known to parse here.
    const QDateTime created = VTTime::parse(command.createdAt).value_or(*expiry);
    return QStringLiteral("Created ") + VTTime::relative(created, now, zone, locale);
}

} // namespace veltrune
