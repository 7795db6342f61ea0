/*
 * Turns raw service and local agent states into the label, tone, symbol name and optional detail
 * line that the screens show. Each function compares the state text against the words it knows and
 * returns a fixed VTStatusValue. A text word it doesn't recognise yields
 * VTStatusValue::updateRequired(). Times in detail lines are written through VTTime against the
 * caller's now. keepAwake uses keepAwakeFailure for its failure detail.
 */
#include "hosted/status/VTStatus.h"

#include "hosted/format/VTTime.h"

namespace veltrune::VTStatus {

namespace {

// Joins two parts of a detail line, as in "Since <clock> · wakes <clock>".
const QString separator = QStringLiteral(" \u00B7 ");

// Builds QString values with fromUtf8 because some labels, such as "Checking…", contain non-ASCII
// characters.
VTStatusValue value(const char* label, VTRole role, const char* symbol, std::optional<QString> detail = std::nullopt,
                    bool live = false) {
    return VTStatusValue(QString::fromUtf8(label), role, QString::fromUtf8(symbol), std::move(detail), live);
}

QString text(const char* literal) { return QString::fromUtf8(literal); }

} // namespace

VTStatusValue machine(const std::optional<QString>& availability, const std::optional<QString>& powerState,
                      const std::optional<QDateTime>& expectedWakeAt, const std::optional<QDateTime>& lastSeenAt,
                      const QDateTime& now) {
    // An absent availability is shown as Unknown, not as Offline.
    if (!availability) {
        return value("Unknown", VTRole::neutral, "questionmark.circle", text("Can't check right now"));
    }
    const QString& state = *availability;
    if (state == u"online") {
        return value("Online", VTRole::success, "circle.fill", text("Seen just now"));
    }
    if (state == u"reconnecting") {
        // Without lastSeenAt, Reconnecting has no detail line.
        std::optional<QString> detail;
        if (lastSeenAt) {
            detail = text("Lost contact ") + VTTime::relative(*lastSeenAt, now);
        }
        return value("Reconnecting", VTRole::warning, "arrow.triangle.2.circlepath", detail);
    }
    if (state == u"offline") {
        // Comparing an absent optional with a text gives false, so an absent powerState skips
        // Asleep and reaches the next check.
        if (powerState == u"asleep") {
            // With both times present, the detail is "Since <clock> · wakes <clock>"; without
            // lastSeenAt it begins with "Asleep".
            QString detail = lastSeenAt ? text("Since ") + VTTime::clock(*lastSeenAt) : text("Asleep");
            if (expectedWakeAt) {
                detail += separator + text("wakes ") + VTTime::clock(*expectedWakeAt);
            }
            return value("Asleep", VTRole::neutral, "moon.zzz", detail);
        }
        // An absent, "offline" or "online" powerState counts as plain Offline; any other power
        // word goes to updateRequired below.
        if (!powerState || *powerState == u"offline" || *powerState == u"online") {
            const QString detail = lastSeenAt
                                       ? text("Last seen ") + VTTime::relative(*lastSeenAt, now) + separator +
                                             text("reason unknown")
                                       : text("Reason unknown");
            return value("Offline", VTRole::warning, "wifi.slash", detail);
        }
        return VTStatusValue::updateRequired();
    }
    if (state == u"needs_attention") {
        return value("Needs setup", VTRole::warning, "exclamationmark.triangle",
                     text("Open Veltrune on this computer to finish setup"));
    }
    if (state == u"removed") {
        return value("Removed", VTRole::neutral, "minus.circle");
    }
    // Reached by any availability word other than online, reconnecting, offline, needs_attention
    // and removed.
    return VTStatusValue::updateRequired();
}

// Checks run in a fixed order: local status present, installed, enrolled, loaded, then
// connectivity, and only then hosted availability. The first failing check decides, so a Mac that
// isn't installed shows Not installed whatever its connectivity.
VTStatusValue thisMac(const std::optional<LocalAgentStatus>& local, const std::optional<QString>& hostedAvailability) {
    if (!local) {
        return value("Checking…", VTRole::neutral, "hourglass");
    }
    if (!local->installed) {
        return value("Not installed", VTRole::danger, "xmark.octagon", text("The Veltrune service isn't on this Mac"));
    }
    if (!local->enrolled) {
        return value("Not sharing", VTRole::neutral, "pause.circle", text("Your phone can't use this Mac"));
    }
    if (!local->loaded) {
        return value("Stopped", VTRole::warning, "stop.circle", text("The Veltrune service isn't running"));
    }
    const QString& connectivity = local->connectivity;
    // Shared by four connectivity words and by the hosted reconnecting and offline states, so all
    // of them show the same Connecting… value.
    const auto connecting = [] {
        return value("Connecting…", VTRole::warning, "arrow.triangle.2.circlepath", text("Reaching Veltrune"));
    };
    // The two credential cases share a label and tone but differ in detail: unavailable asks for a
    // one-time repair, rejected asks to share the Mac again.
    if (connectivity == u"credential_unavailable") {
        return value("Needs repair", VTRole::warning, "exclamationmark.triangle",
                     text("This Mac's saved connection needs a one-time repair"));
    }
    if (connectivity == u"credential_rejected") {
        return value("Needs repair", VTRole::warning, "exclamationmark.triangle",
                     text("Veltrune no longer accepts this Mac's connection. Share this Mac again"));
    }
    if (connectivity == u"agent_outdated") {
        return value("Update needed", VTRole::warning, "arrow.down.circle",
                     text("Update Veltrune on this Mac to keep using it from your phone"));
    }
    if (connectivity == u"hosted_outdated") {
        return value("Waiting for Veltrune", VTRole::warning, "hourglass",
                     text("Veltrune's servers are being updated. This Mac will reconnect on its own"));
    }
    if (connectivity == u"stopped" || connectivity == u"connecting" || connectivity == u"offline" ||
        connectivity == u"hosted_unreachable") {
        return connecting();
    }
    // Any other connectivity word leaves the decision to the hosted machine list.
    if (!hostedAvailability || *hostedAvailability == u"online") {
        // An absent hosted availability counts as Online here, unlike machine(), which shows
        // Unknown for it.
        return value("Online", VTRole::success, "circle.fill", text("Your phone can use this Mac"));
    }
    const QString& availability = *hostedAvailability;
    if (availability == u"reconnecting" || availability == u"offline") {
        return connecting();
    }
    if (availability == u"needs_attention") {
        return value("Needs setup", VTRole::warning, "exclamationmark.triangle", text("Finish setup below"));
    }
    if (availability == u"removed") {
        return value("Removed", VTRole::neutral, "minus.circle", text("Share this Mac again to use it"));
    }
    // Reached only by a hosted availability word not listed above.
    return VTStatusValue::updateRequired();
}

// An enum switch: unknown, and any value outside the enumerators, reaches VTStatusValue::unknown()
// rather than updateRequired.
VTStatusValue job(LocalJobState state) {
    switch (state) {
    case LocalJobState::running:
        return value("Running", VTRole::success, "circle.fill");
    case LocalJobState::stopped:
        return value("Stopped", VTRole::warning, "stop.circle");
    case LocalJobState::notInstalled:
        return value("Not installed", VTRole::neutral, "minus.circle");
    case LocalJobState::unknown:
        break;
    }
    return VTStatusValue::unknown();
}

// The three known presences share the lifepreserver symbol and differ only in label and tone; the
// word "unknown" maps to the unknown value, any other word to updateRequired.
VTStatusValue recoveryHelper(const QString& presence) {
    if (presence == u"running") {
        return value("Running", VTRole::success, "lifepreserver");
    }
    if (presence == u"stopped") {
        return value("Stopped", VTRole::warning, "lifepreserver");
    }
    if (presence == u"not_installed") {
        return value("Not installed", VTRole::neutral, "lifepreserver");
    }
    if (presence == u"unknown") {
        return VTStatusValue::unknown();
    }
    return VTStatusValue::updateRequired();
}

VTStatusValue recoveryCommand(const QString& state) {
    if (state == u"pending") {
        // std::nullopt fills the positional detail slot so that live can be passed as true for the
        // pending state.
        return value("Requested", VTRole::info, "hourglass", std::nullopt, true);
    }
    if (state == u"applied") {
        return value("Done", VTRole::success, "checkmark.circle");
    }
    if (state == u"failed") {
        return value("Failed", VTRole::danger, "xmark.octagon");
    }
    if (state == u"outcome_unknown") {
        return value("Outcome unknown", VTRole::warning, "questionmark.circle",
                     text("Veltrune can't see the result from here. The computer shows Online when it's back."));
    }
    return VTStatusValue::updateRequired();
}

VTStatusValue keepAwake(const KeepAwakeState& state, const QDateTime& now) {
    // A static pointer to one literal, shared by every keepAwake result.
    static const char* const symbol = "cup.and.saucer";
    if (state.kind == u"inactive") {
        return value("Off", VTRole::neutral, symbol);
    }
    if (state.kind == u"active") {
        // Active needs a grant whose grantedUntil parses; a missing grant or a failed parse gives
        // the unknown value rather than a guessed time.
        const std::optional<QDateTime> until =
            state.grant ? VTTime::parse(state.grant->grantedUntil) : std::optional<QDateTime>();
        if (!until) {
            return VTStatusValue::unknown();
        }
        // If grantedUntil is 30 minutes after now, the label is "Kept awake until <clock>" with
        // "<remaining> left"; once now reaches that time, the status shows Off even though the
        // service still says active.
        if (now < *until) {
            return VTStatusValue(text("Kept awake until ") + VTTime::clock(*until), VTRole::info, text(symbol),
                                 VTTime::remaining(*until, now) + text(" left"));
        }
        return value("Off", VTRole::neutral, symbol);
    }
    if (state.kind == u"failed") {
        // The failure code is passed on; an absent or unlisted code gets the generic sentence.
        return value("Couldn't keep awake", VTRole::danger, symbol, keepAwakeFailure(state.code));
    }
    return VTStatusValue::updateRequired();
}

// Searches the five fixed codes in order for an exact, case-sensitive match; an absent code or no
// match returns "Try again in a moment."
QString keepAwakeFailure(const std::optional<QString>& code) {
    struct Entry {
        const char* code;
        const char* sentence;
    };
    static constexpr Entry entries[] = {
        {"keep_awake_unsupported", "This computer can't be kept awake from Veltrune."},
        {"permission_denied", "macOS didn't allow it. Check Veltrune's permissions on this Mac."},
        {"deadline_expired", "This Mac didn't answer in time."},
        {"machine_busy", "This Mac is busy. Try again in a moment."},
        {"request_cancelled", "The request was cancelled."},
    };
    if (code) {
        for (const Entry& entry : entries) {
            // Comparing against QLatin1String needs no conversion, since every code here is plain
            // ASCII.
            if (*code == QLatin1String(entry.code)) {
                return text(entry.sentence);
            }
        }
    }
    return text("Try again in a moment.");
}

} // namespace veltrune::VTStatus
