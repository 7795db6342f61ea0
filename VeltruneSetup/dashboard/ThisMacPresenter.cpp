/*
 * Pure functions that turn store values into what the This Mac page and its sections show:
 * subtitles, which single problem takes over the page, which controls each row offers, keep-awake
 * and health status values, and the updates row's content. Each takes plain optionals, enums or
 * times and returns text, a role or an enum choice, so the widgets only map results onto
 * visibility and labels. Only the SetupStore overload of thisMacProblem reads the store, gathering
 * the four inputs of the other overload. The telemetry functions share reading(), and none keeps
 * state between calls.
 */
#include "VeltruneSetup/dashboard/ThisMacPresenter.h"

#include "hosted/format/VTTime.h"
#include "hosted/status/VTStatus.h"
#include "hosted/store/SetupStore.h"

#include <cmath>

namespace veltrune {

namespace {

// Joins the header subtitle's parts; with one part nothing is added, and with none the result is
// an empty string.
const QString separator = QStringLiteral(" · ");

// The largest magnitude a percentage may have and still be shown as a whole number.
constexpr double largestWholePercent = 1e9;

// Flattens two optional layers: no ops view and an ops view without telemetry both give nullopt,
// so callers check a single optional.
std::optional<MachineTelemetry> reading(const std::optional<MachineOpsView>& ops) {
    return ops ? ops->telemetry.telemetry : std::nullopt;
}

} // namespace

QString thisMacHeaderSubtitle(const VTStatusValue& status, const std::optional<QString>& serviceVersion) {
    QStringList parts;
    // A present but empty detail is dropped too, so the join never starts with a bare separator;
    // e.g. detail "Idle" and version "2.1" give "Idle · Veltrune 2.1", and no detail gives
    // "Veltrune 2.1".
    if (status.detail() && !status.detail()->isEmpty()) {
        parts << *status.detail();
    }
    if (serviceVersion) {
        parts << QStringLiteral("Veltrune ") + *serviceVersion;
    }
    return parts.join(separator);
}

QString serviceSubtitle(const std::optional<LocalAgentStatus>& local,
                        const std::optional<QString>& serviceVersion) {
    // Checked first because the loaded and installed tests below dereference the status.
    if (!local) {
        return QStringLiteral("Checking…");
    }
    if (!local->loaded) {
        return QStringLiteral("Your phone can't reach this Mac while it's stopped.");
    }
    if (serviceVersion) {
        return QStringLiteral("Version ") + *serviceVersion + QStringLiteral(" · runs in the background");
    }
    return QStringLiteral("Runs in the background");
}

HelperSubtitle helperSubtitle(const std::optional<MachineOpsView>& ops, LocalJobState helperJob) {
    // Either source saying stopped is enough, and this check runs before the not-installed one, so
    // a hosted "stopped" wins even over a job that reports not installed.
    const bool stopped =
        (ops && ops->sentinel.presence == QStringLiteral("stopped")) || helperJob == LocalJobState::stopped;
    if (stopped) {
        return {QStringLiteral("It's stopped, so remote restarts won't work. Start it here."),
                VTRole::warning};
    }
    if (helperJob == LocalJobState::notInstalled) {
        return {QStringLiteral("Reinstall Veltrune to add it."), std::nullopt};
    }
    return {QStringLiteral("Restarts the Veltrune service if it stops responding."), std::nullopt};
}

QString loginItemSubtitle(LoginItemState state) {
    switch (state) {
    case LoginItemState::enabled:
        return QStringLiteral("This window opens when you log in. The service runs either way.");
    case LoginItemState::disabled:
        return QStringLiteral("The service runs either way; this only opens the window.");
    case LoginItemState::requiresApproval:
        return QStringLiteral("Allow Veltrune in System Settings → General → Login Items.");
    case LoginItemState::unavailable:
        return QStringLiteral("Move Veltrune to your Applications folder to use this.");
    }
    // Reached only for a value outside the listed states, giving an empty subtitle.
    return {};
}

bool agentServiceMissing(const std::optional<LocalAgentStatus>& local,
                         const std::optional<ErrorCopy>& serviceError) {
    // With no status yet, only the error code can report the service missing.
    if (local && !local->installed) {
        return true;
    }
    return serviceError && serviceError->code == QStringLiteral("agent_missing");
}

ThisMacProblem thisMacProblem(const std::optional<ErrorCopy>& setUpFailure,
                              const std::optional<LocalAgentStatus>& local,
                              const std::optional<ErrorCopy>& serviceError, bool enrolled) {
    if (setUpFailure) {
        return ThisMacProblem::setUpFailure;
    }
    if (agentServiceMissing(local, serviceError)) {
        return ThisMacProblem::agentMissing;
    }
    // Needs a status: before the local status arrives, an unenrolled Mac shows no problem rather
    // than the not-sharing card.
    if (local && !enrolled) {
        return ThisMacProblem::notSharing;
    }
    return ThisMacProblem::none;
}

ThisMacProblem thisMacProblem(const SetupStore& store) {
    return thisMacProblem(store.setUpFailure(), store.local(), store.error(StoreArea::service),
                          store.enrolled());
}

// This reads the same service-area error that thisMacProblem checks, so an "agent_missing" error
// appears once as the page's problem and not again below the updates.
std::optional<ErrorCopy> pageServiceError(const std::optional<ErrorCopy>& serviceError) {
    if (serviceError && serviceError->code != QStringLiteral("agent_missing")) {
        return serviceError;
    }
    return std::nullopt;
}

ServiceControls serviceControls(bool restartingOrToggling, const std::optional<LocalAgentStatus>& local) {
    // Busy wins over the service's state; with no status yet the row offers Start.
    if (restartingOrToggling) {
        return ServiceControls::spinner;
    }
    if (local && local->loaded) {
        return ServiceControls::restartAndMenu;
    }
    return ServiceControls::start;
}

HelperControl helperControl(bool restarting, LocalJobState helperJob) {
    if (restarting) {
        return HelperControl::spinner;
    }
    switch (helperJob) {
    case LocalJobState::notInstalled:
        return HelperControl::none;
    case LocalJobState::running:
        return HelperControl::restart;
    case LocalJobState::stopped:
    // An unknown job state is offered Start, the same as a stopped one.
    case LocalJobState::unknown:
        return HelperControl::start;
    }
    // Reached only for a value outside the listed job states.
    return HelperControl::start;
}

bool machineOnline(const std::optional<MachineView>& machine) {
    return machine && machine->availability == QStringLiteral("online");
}

bool keepAwakeActive(const std::optional<KeepAwakeView>& view) {
    return view && view->state.kind == QStringLiteral("active");
}

// `now` is passed through rather than read here, so the same inputs always give the same status.
VTStatusValue keepAwakeStatus(const std::optional<KeepAwakeView>& view, const QDateTime& now) {
    return view ? VTStatus::keepAwake(view->state, now) : VTStatusValue::unknown();
}

QString keepAwakeSubtitle(const VTStatusValue& status, const std::optional<KeepAwakeView>& view) {
    if (status.detail()) {
        return *status.detail();
    }
    // keepAwakeActive is tested first, which also guarantees the view exists before it is
    // dereferenced; the grant is optional as well.
    if (keepAwakeActive(view) && view->state.grant && !view->state.grant->reason.isEmpty()) {
        return view->state.grant->reason;
    }
    return QStringLiteral("Your phone can keep this Mac awake for up to 12 hours at a time.");
}

VTGate keepAwakeGate(const std::optional<KeepAwakeView>& view, bool online,
                     const QString& notReportedInReason) {
    // Delegates to the four-argument overload from KeepAwakeGate.h, supplying this page's offline
    // wording.
    return keepAwakeGate(view, online, notReportedInReason,
                         QStringLiteral("This works again when this Mac is online."));
}

KeepAwakeControls keepAwakeControls(bool busy, bool active) {
    if (busy) {
        return KeepAwakeControls::spinner;
    }
    return active ? KeepAwakeControls::extendAndStop : KeepAwakeControls::keepAwake;
}

bool healthDimmed(const std::optional<MachineOpsView>& ops, bool online) {
    // A missing ops view alone does not dim the rows; only the stale flag or being offline does.
    return (ops && ops->telemetry.stale) || !online;
}

std::optional<QDateTime> healthAsOf(const std::optional<MachineOpsView>& ops) {
    const std::optional<MachineTelemetry> shown = reading(ops);
    if (!shown) {
        return std::nullopt;
    }
    return VTTime::parse(shown->observedAt);
}

QString healthAsOfText(const QDateTime& asOf, bool dimmed, const QLocale& locale, const QTimeZone& zone) {
    return (dimmed ? QStringLiteral("As of ") : QStringLiteral("Updated ")) +
           VTTime::clock(asOf, locale, zone);
}

bool showsTelemetryRows(const std::optional<MachineOpsView>& ops) {
    // Without an ops view the rows still show, with unknown values, instead of claiming this Mac
    // doesn't report telemetry.
    return !ops || ops->telemetry.telemetrySupported;
}

VTStatusValue percentStatus(const std::optional<double>& percent, const QString& suffix,
                            const QString& symbol) {
    // A value that is not a number, infinite or too large for a whole number reads as unknown
    // rather than being converted.
    if (!percent || !std::isfinite(*percent) || std::fabs(*percent) > largestWholePercent) {
        return VTStatusValue::unknown();
    }
    // The bound checked above keeps the rounded value well inside long long; e.g. 42.5 becomes 43
    // and 42.4 becomes 42, read as "43%" for the CPU row.
    const auto whole = static_cast<long long>(std::round(*percent));
    return VTStatusValue(QString::number(whole) + suffix, VTRole::neutral, symbol);
}

VTStatusValue cpuStatus(const std::optional<MachineOpsView>& ops) {
    const std::optional<MachineTelemetry> shown = reading(ops);
    return percentStatus(shown ? shown->cpuPercent : std::nullopt, QStringLiteral("%"),
                         QStringLiteral("cpu"));
}

VTStatusValue memoryStatus(const std::optional<MachineOpsView>& ops) {
    const std::optional<MachineTelemetry> shown = reading(ops);
    // E.g. a memory reading of 61.7 reads "62% · including cache".
    return percentStatus(shown ? shown->memoryPercent : std::nullopt, QStringLiteral("% · including cache"),
                         QStringLiteral("memorychip"));
}

QString healthRowText(const VTStatusValue& status) {
    return status.isUpdateRequired() ? QStringLiteral("Update required") : status.label();
}

QString healthRowSpokenValue(const VTStatusValue& status) {
    return status == VTStatusValue::unknown() ? QStringLiteral("unknown") : status.label();
}

UpdateContent updateContent(const ReleaseState& release, bool installsItself, const QDateTime& now,
                            const QLocale& locale, const QTimeZone& zone) {
    // The defaults give a Check control, a neutral icon and no subtitle role; each branch below
    // overrides only what its state needs.
    UpdateContent content;
    // The release state is tested one alternative at a time, and exactly one branch fills the
    // content; any state not listed falls through to the final prompt to check.
    if (const auto* upToDate = release.as<ReleaseState::UpToDate>()) {
        content.subtitle = QStringLiteral("You're on the latest version · checked ") +
                           VTTime::relative(upToDate->checkedAt, now, zone, locale);
    } else if (const auto* available = release.as<ReleaseState::Available>()) {
        content.subtitle =
            QStringLiteral("Veltrune ") + available->release.version + QStringLiteral(" is available.");
        content.iconRole = VTRole::info;
        content.control = UpdateContent::Control::install;
        // Only the Available state sets the install control, so installTitle stays empty in every
        // other state.
        content.installTitle =
            installsItself ? QStringLiteral("Update now") : QStringLiteral("Download update");
    } else if (const auto* requested = release.as<ReleaseState::Requested>()) {
        content.subtitle =
            QStringLiteral("Updating to ") + requested->version +
            QStringLiteral(
                ". Veltrune restarts when it's installed — the outcome shows here once it's back.");
        content.subtitleRole = VTRole::warning;
    } else if (const auto* downloading = release.as<ReleaseState::Downloading>()) {
        content.subtitle = QStringLiteral("Open the downloaded installer to finish updating to ") +
                           downloading->release.version + QStringLiteral(".");
    } else if (const auto* failed = release.as<ReleaseState::Failed>()) {
        // A failure shows only its error copy's title, in the danger role.
        content.subtitle = failed->copy.title;
        content.subtitleRole = VTRole::danger;
    } else if (release.is<ReleaseState::Checking>()) {
        content.subtitle = QStringLiteral("Checking…");
        content.control = UpdateContent::Control::spinner;
    } else {
        content.subtitle = QStringLiteral("Check whether a newer version is out.");
    }
    return content;
}

} // namespace veltrune
