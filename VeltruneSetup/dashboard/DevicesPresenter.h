#pragma once

#include "hosted/records/DeviceSessionList.h"
#include "hosted/records/SetupCommandList.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <vector>

namespace veltrune {

// "Sign out all other devices" shows only with at least two active sessions that are not this
// Mac's and may be signed out (with a single one, its own row offers the sign-out).
bool showsSignOutOthers(const std::optional<DeviceSessionList>& devices);

// "Showing the 100 most recent." under a truncated list; nothing otherwise.
QString devicesFooter(const std::optional<DeviceSessionList>& devices);

// What a list shows while it loads: the rows once loaded; before that the skeleton, unless the
// store already holds an error for it (then only the error card).
enum class ListFace { rows, skeleton, nothing };
ListFace listFace(bool loaded, bool hasError);

// "This Mac" (current), "Signed in " and the relative creation time, "active " and the relative
// last activity (not for the current session); the parts that apply, joined by " · ".
QString deviceSubtitle(const DeviceSession& session, const QDateTime& now, const QTimeZone& zone,
                       const QLocale& locale);

// The risk chips of a session, each text once, in order.
std::vector<QString> deviceRiskChips(const DeviceSession& session);

// Whether another active session carries `session`'s device name.
bool hasNamesake(const std::optional<DeviceSessionList>& devices, const DeviceSession& session);

// Whether the row offers "Sign out": not this Mac's session and revocable.
bool offersSignOut(const DeviceSession& session);

// The sign-out alert's title: "Sign out " and the device's name ("this device" without a pending
// device) and "?".
QString signOutDeviceTitle(const std::optional<DeviceSession>& pending);

// Empty when the expiry does not parse; "Expires " and the clock (pending); "Used" (redeemed);
// otherwise "Created " and the relative creation time, or of the expiry when that does not parse.
QString setupCommandSubtitle(const SetupCommandSummary& command, const QDateTime& now, const QTimeZone& zone,
                             const QLocale& locale);

} // namespace veltrune
