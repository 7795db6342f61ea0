#pragma once

#include "VeltruneSetup/components/VTGate.h"
#include "VeltruneSetup/panels/KeepAwakeGate.h"

#include "hosted/client/ErrorCopy.h"
#include "hosted/local/LocalAgentStatus.h"
#include "hosted/local/LocalJobState.h"
#include "hosted/records/KeepAwakeView.h"
#include "hosted/records/MachineOpsView.h"
#include "hosted/records/MachineView.h"
#include "hosted/status/VTRole.h"
#include "hosted/status/VTStatusValue.h"
#include "hosted/store/LoginItemState.h"
#include "hosted/store/ReleaseState.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <optional>

namespace veltrune {

class SetupStore;

// ---- Frame, problems and service ----------------------------------------------------------

// The status detail and "Veltrune " + the service's version, the empty ones dropped, joined by
// " · ".
QString thisMacHeaderSubtitle(const VTStatusValue& status, const std::optional<QString>& serviceVersion);

// "Checking…" without a status; running: "Version … · runs in the background" (or "Runs in the
// background" without a version); stopped: the phone can't reach this Mac.
QString serviceSubtitle(const std::optional<LocalAgentStatus>& local,
                        const std::optional<QString>& serviceVersion);

struct HelperSubtitle {
    QString text;
    std::optional<VTRole> role;
    bool operator==(const HelperSubtitle&) const = default;
};
// The recovery helper counts as stopped when the hosted view says "stopped" exactly or the job
// is stopped; not installed asks for a reinstall; otherwise what it does.
HelperSubtitle helperSubtitle(const std::optional<MachineOpsView>& ops, LocalJobState helperJob);

QString loginItemSubtitle(LoginItemState state);

// The agent service is missing: the status says it is not installed, or the service area holds
// an error coded "agent_missing". No status alone is not missing.
bool agentServiceMissing(const std::optional<LocalAgentStatus>& local,
                         const std::optional<ErrorCopy>& serviceError);

// The one problem the page shows, in this order: the set-up failure, the missing agent service,
// this Mac not shared, else none (the connection card and the sections).
enum class ThisMacProblem { setUpFailure, agentMissing, notSharing, none };
ThisMacProblem thisMacProblem(const std::optional<ErrorCopy>& setUpFailure,
                              const std::optional<LocalAgentStatus>& local,
                              const std::optional<ErrorCopy>& serviceError, bool enrolled);
ThisMacProblem thisMacProblem(const SetupStore& store);

// The service error shown below the updates: any copy not coded "agent_missing".
std::optional<ErrorCopy> pageServiceError(const std::optional<ErrorCopy>& serviceError);

// The service row's controls after its pill.
enum class ServiceControls { spinner, restartAndMenu, start };
ServiceControls serviceControls(bool restartingOrToggling, const std::optional<LocalAgentStatus>& local);

// The recovery-helper row's control after its pill.
enum class HelperControl { spinner, none, restart, start };
HelperControl helperControl(bool restarting, LocalJobState helperJob);

// ---- Keep awake ---------------------------------------------------------------------------

// This Mac counts as online when its hosted entry's availability is exactly "online".
bool machineOnline(const std::optional<MachineView>& machine);
// Keep awake is active when the view's state kind is exactly "active".
bool keepAwakeActive(const std::optional<KeepAwakeView>& view);
// Unknown without a view, else the status builder's line for the state at `now`.
VTStatusValue keepAwakeStatus(const std::optional<KeepAwakeView>& view, const QDateTime& now);
// The status's detail; else, while active, the grant's non-empty reason; else the default text.
QString keepAwakeSubtitle(const VTStatusValue& status, const std::optional<KeepAwakeView>& view);
// The shared gate (KeepAwakeGate.h), blocked while offline with "This works again when this Mac is
// online.".
VTGate keepAwakeGate(const std::optional<KeepAwakeView>& view, bool online,
                     const QString& notReportedInReason);

enum class KeepAwakeControls { spinner, extendAndStop, keepAwake };
KeepAwakeControls keepAwakeControls(bool busy, bool active);

// ---- Health -------------------------------------------------------------------------------

// Dimmed when the service flags the reading as stale or this Mac is not online.
bool healthDimmed(const std::optional<MachineOpsView>& ops, bool online);
// The reading's time, when there is a reading and its time parses.
std::optional<QDateTime> healthAsOf(const std::optional<MachineOpsView>& ops);
// "As of " (dimmed) or "Updated " (otherwise) and the clock of the time.
QString healthAsOfText(const QDateTime& asOf, bool dimmed, const QLocale& locale, const QTimeZone& zone);
// Whether the six telemetry rows show (no ops, or telemetry supported) rather than the
// "doesn't report" row.
bool showsTelemetryRows(const std::optional<MachineOpsView>& ops);

// A CPU or memory percentage: rounded to the nearest whole number (halves away from zero),
// followed by `suffix`, neutral, with `symbol`. Unknown when absent, and also when the value is
// not a finite number or lies outside ±1e9 (such a value would not convert to a whole number).
VTStatusValue percentStatus(const std::optional<double>& percent, const QString& suffix,
                            const QString& symbol);
VTStatusValue cpuStatus(const std::optional<MachineOpsView>& ops);
VTStatusValue memoryStatus(const std::optional<MachineOpsView>& ops);

// A telemetry row's trailing text: "Update required" for that value, else the label.
QString healthRowText(const VTStatusValue& status);
// What the text speaks as its value: "unknown" for the unknown status, else the label.
QString healthRowSpokenValue(const VTStatusValue& status);

// ---- Updates ------------------------------------------------------------------------------

struct UpdateContent {
    enum class Control { spinner, install, check };

    QString subtitle;
    std::optional<VTRole> subtitleRole;
    VTRole iconRole = VTRole::neutral;
    Control control = Control::check;
    // The install button's title: "Update now" or "Download update".
    QString installTitle;

    bool operator==(const UpdateContent&) const = default;
};
UpdateContent updateContent(const ReleaseState& release, bool installsItself, const QDateTime& now,
                            const QLocale& locale, const QTimeZone& zone);

} // namespace veltrune
