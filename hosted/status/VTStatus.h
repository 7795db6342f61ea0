#pragma once

#include "hosted/local/LocalAgentStatus.h"
#include "hosted/local/LocalJobState.h"
#include "hosted/records/KeepAwakeView.h"
#include "hosted/records/MachineTelemetryView.h"
#include "hosted/status/VTStatusValue.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The builders that turn one wire state, local state or record into the status a screen shows,
// so that every screen words the same state the same way. State texts match exactly
// (case-sensitive); a text the app does not know gives VTStatusValue::updateRequired(), a
// missing input VTStatusValue::unknown() unless a builder says otherwise. Pure: no clock of
// their own (the caller passes `now`), no shared state, safe on any thread. Times of day and
// relative times follow the current locale and time zone.
namespace veltrune::VTStatus {

// A computer as the phone sees it, from its availability ("online", "reconnecting", "offline",
// "needs_attention", "removed") and, when offline, its power state.
VTStatusValue machine(const std::optional<QString>& availability, const std::optional<QString>& powerState,
                      const std::optional<QDateTime>& expectedWakeAt, const std::optional<QDateTime>& lastSeenAt,
                      const QDateTime& now);

// This computer as the app sees it: the local service's flags (installed, enrolled, loaded, in
// that order) and connectivity, then this computer's availability in the hosted machine list.
VTStatusValue thisMac(const std::optional<LocalAgentStatus>& local, const std::optional<QString>& hostedAvailability);

// The recovery helper's presence: "running", "stopped", "not_installed", "unknown".
VTStatusValue recoveryHelper(const QString& presence);

// A local job's state as the service manager reports it.
VTStatusValue job(LocalJobState state);

// The state of a command sent to the recovery helper: "pending", "applied", "failed",
// "outcome_unknown".
VTStatusValue recoveryCommand(const QString& state);

// The keep-awake line of a computer.
VTStatusValue keepAwake(const KeepAwakeState& state, const QDateTime& now);

// The sentence for a keep-awake failure code; a general one for absent or unknown codes.
QString keepAwakeFailure(const std::optional<QString>& code);

// A thermal state: "nominal", "fair", "serious", "critical".
VTStatusValue thermal(const std::optional<QString>& thermalState);

// The health rows of a reading: thermal state with temperature, power, disk, uptime.
VTStatusValue temperature(const std::optional<MachineTelemetry>& reading);
VTStatusValue power(const std::optional<MachineTelemetry>& reading);
VTStatusValue disk(const std::optional<MachineTelemetry>& reading);
VTStatusValue uptime(const std::optional<MachineTelemetry>& reading);

// A provider installation's health: "ready", "auth_required", "unavailable", "unknown".
VTStatusValue provider(const QString& health);

// A provider's sign-in status; none when nothing is to be shown (signed in).
std::optional<VTStatusValue> providerAuth(const QString& status);

// A signed-in device's platform code: "ios", "android", "web", "macos", "telegram".
VTStatusValue platform(const QString& platformCode);

// A setup command's state: "pending", "redeemed", "expired", "revoked".
VTStatusValue setupCommand(const QString& state);

// The chip texts of a device session's risk signals, in the order given; signals without a
// chip (unknown ones included) are left out, equal chips are kept.
std::vector<QString> riskChips(const std::vector<QString>& signalCodes);

} // namespace veltrune::VTStatus
