// The builders for health readings, providers, devices and setup commands.
#include "hosted/status/VTStatus.h"

#include "hosted/format/VTFormat.h"
#include "hosted/format/VTTime.h"

#include <QStringList>

namespace veltrune::VTStatus {

namespace {

// Decodes the UTF-8 literals of the tables below into QString, so non-ASCII text such as the dash
// in providerAuth's sentence comes through as written.
QString healthText(const char* literal) { return QString::fromUtf8(literal); }

// Builds a status with no detail line. In this file, live is set only by setupCommand's "pending".
VTStatusValue healthValue(const char* label, VTRole role, const char* symbol, bool live = false) {
    return VTStatusValue(healthText(label), role, healthText(symbol), std::nullopt, live);
}

// Joins parts with a spaced middle dot. For example, "On battery" and "15 %" give "On battery · 15
// %".
QString joined(const QStringList& parts) { return parts.join(QStringLiteral(" \u00B7 ")); }

} // namespace

// A missing state gives unknown and an unrecognised text gives updateRequired. Only "serious" and
// "critical" raise the tone above neutral, and all four share one icon.
VTStatusValue thermal(const std::optional<QString>& thermalState) {
    if (!thermalState) {
        return VTStatusValue::unknown();
    }
    static const char* const symbol = "thermometer.medium";
    const QString& state = *thermalState;
    if (state == u"nominal") {
        return healthValue("Normal", VTRole::neutral, symbol);
    }
    if (state == u"fair") {
        return healthValue("Warm", VTRole::neutral, symbol);
    }
    if (state == u"serious") {
        return healthValue("Hot", VTRole::warning, symbol);
    }
    if (state == u"critical") {
        return healthValue("Very hot", VTRole::danger, symbol);
    }
    return VTStatusValue::updateRequired();
}

// Four cases. With no reading or no temperature, the thermal status alone is returned (unknown
// when there is no reading). A temperature without a state shows the degrees in neutral. An
// unrecognised state stays updateRequired and hides the degrees. Otherwise the label and the
// degrees are joined in the thermal tone and icon.
VTStatusValue temperature(const std::optional<MachineTelemetry>& reading) {
    // Computed before the early returns so they can reuse it. A missing reading passes nullopt
    // here and so yields unknown.
    const VTStatusValue state = thermal(reading ? reading->thermalState : std::nullopt);
    if (!reading || !reading->temperatureCelsius) {
        return state;
    }
    const QString celsius = VTFormat::celsius(*reading->temperatureCelsius);
    if (!reading->thermalState) {
        return VTStatusValue(celsius, VTRole::neutral, healthText("thermometer.medium"));
    }
    if (state.isUpdateRequired()) {
        return state;
    }
    return VTStatusValue(joined({state.label(), celsius}), state.role(), state.symbol());
}

VTStatusValue power(const std::optional<MachineTelemetry>& reading) {
    if (!reading) {
        return VTStatusValue::unknown();
    }
    QStringList parts;
    // Comparing an empty optional gives false, so an absent source never counts as battery.
    const bool onBattery = reading->powerSource == u"battery";
    if (!reading->powerSource) {
        parts << healthText("Power unknown");
    } else if (*reading->powerSource == u"ac") {
        parts << healthText("On AC");
    } else if (onBattery) {
        parts << healthText("On battery");
    } else {
        return VTStatusValue::updateRequired();
    }
    // The charging flag is shown only alongside a percentage. Without a percentage it is ignored.
    if (reading->batteryPercent) {
        parts << QString::number(*reading->batteryPercent) + healthText(" %");
        if (reading->charging) {
            parts << (*reading->charging ? healthText("charging") : healthText("not charging"));
        }
    }
    // The warning applies only on battery at 19 % or less. For example, 19 on battery warns, while
    // 19 on AC or 20 on battery stays neutral.
    const bool low = onBattery && reading->batteryPercent && *reading->batteryPercent <= 19;
    return VTStatusValue(joined(parts), low ? VTRole::warning : VTRole::neutral,
                         onBattery ? healthText("battery.75") : healthText("powerplug"));
}

VTStatusValue disk(const std::optional<MachineTelemetry>& reading) {
    if (!reading || !reading->diskFreeBytes) {
        return VTStatusValue::unknown();
    }
    const std::int64_t free = *reading->diskFreeBytes;
    QString label = VTFormat::bytes(free) + healthText(" free");
    VTRole role = VTRole::neutral;
    // Without a usable total, only the free space shows, in neutral. The check for at least 1
    // keeps the division away from zero or negative totals. For example, 40 GB free of 500 GB is
    // 0.08, which is below 0.1, so the role becomes warning.
    if (reading->diskTotalBytes && *reading->diskTotalBytes >= 1) {
        const std::int64_t total = *reading->diskTotalBytes;
        label += healthText(" of ") + VTFormat::bytes(total);
        if (static_cast<double>(free) / static_cast<double>(total) < 0.1) {
            role = VTRole::warning;
        }
    }
    return VTStatusValue(label, role, healthText("internaldrive"));
}

VTStatusValue uptime(const std::optional<MachineTelemetry>& reading) {
    // Only an absent value gives unknown, so an uptime of zero seconds is still formatted.
    if (!reading || !reading->uptimeSeconds) {
        return VTStatusValue::unknown();
    }
    return VTStatusValue(VTTime::duration(*reading->uptimeSeconds), VTRole::neutral, healthText("timer"));
}

VTStatusValue provider(const QString& health) {
    if (health == u"ready") {
        return healthValue("Ready", VTRole::success, "checkmark.circle");
    }
    if (health == u"auth_required") {
        return healthValue("Signed out", VTRole::warning, "key.horizontal");
    }
    if (health == u"unavailable") {
        return healthValue("Unavailable", VTRole::neutral, "minus.circle");
    }
    // The wire value "unknown" maps to the shared unknown status, unlike unrecognised text, which
    // maps to updateRequired.
    if (health == u"unknown") {
        return VTStatusValue::unknown();
    }
    return VTStatusValue::updateRequired();
}

std::optional<VTStatusValue> providerAuth(const QString& status) {
    // Only "authenticated" returns nullopt, so no sign-in row is shown. "expired" reuses
    // provider's "auth_required" wording and icon.
    if (status == u"authenticated") {
        return std::nullopt;
    }
    if (status == u"expired") {
        return healthValue("Signed out", VTRole::warning, "key.horizontal");
    }
    if (status == u"unknown") {
        return healthValue("Sign-in status unknown \u2014 this provider doesn't report it", VTRole::neutral,
                     "questionmark.circle");
    }
    return VTStatusValue::updateRequired();
}

VTStatusValue platform(const QString& platformCode) {
    struct Entry {
        const char* code;
        const char* label;
        const char* symbol;
    };
    static constexpr Entry entries[] = {
        {"ios", "iPhone or iPad", "iphone"}, {"android", "Android", "candybarphone"}, {"web", "Web browser", "globe"},
        {"macos", "Mac", "laptopcomputer"},  {"telegram", "Telegram", "paperplane"},
    };
    // A linear scan with exact, case-sensitive matching, so "iOS" gives updateRequired.
    for (const Entry& entry : entries) {
        if (platformCode == QLatin1String(entry.code)) {
            return healthValue(entry.label, VTRole::neutral, entry.symbol);
        }
    }
    return VTStatusValue::updateRequired();
}

VTStatusValue setupCommand(const QString& state) {
    if (state == u"pending") {
        return healthValue("Waiting", VTRole::info, "hourglass", true);
    }
    if (state == u"redeemed") {
        return healthValue("Used", VTRole::success, "checkmark.circle");
    }
    if (state == u"expired") {
        return healthValue("Expired", VTRole::neutral, "clock.badge.xmark");
    }
    if (state == u"revoked") {
        return healthValue("Revoked", VTRole::neutral, "xmark.circle");
    }
    return VTStatusValue::updateRequired();
}

std::vector<QString> riskChips(const std::vector<QString>& signalCodes) {
    struct Entry {
        const char* code;
        const char* chip;
    };
    static constexpr Entry entries[] = {
        {"new_device", "New device"},
        {"never_used_second_factor", "No second factor"},
        {"delegated_without_second_factor", "No second factor"},
        {"expiring_soon", "Expires soon"},
        {"inactive_for_30_days", "Inactive for 30 days"},
    };
    std::vector<QString> chips;
    // The break stops at the first matching entry, so each code adds at most one chip, and codes
    // missing from the table add nothing. Two codes share "No second factor", so when both are
    // present that chip appears twice.
    for (const QString& code : signalCodes) {
        for (const Entry& entry : entries) {
            if (code == QLatin1String(entry.code)) {
                chips.push_back(healthText(entry.chip));
                break;
            }
        }
    }
    return chips;
}

} // namespace veltrune::VTStatus
