/*
 * Pure helpers for the keep-awake sheet: preset chip labels, the custom duration's whole-minute
 * range taken from the view's limits in seconds, clamping into that range, and whether a request
 * may be sent.
 */
#include "VeltruneSetup/panels/KeepAwakeChoices.h"

#include <algorithm>
#include <limits>

namespace veltrune {

QString keepAwakeChipLabel(int seconds) {
    if (seconds >= 3600) {
        // Integer division drops the remainder: 5400 seconds reads "1 h", and 90 seconds reads "1
        // min".
        return QString::number(seconds / 3600) + QStringLiteral(" h");
    }
    return QString::number(seconds / 60) + QStringLiteral(" min");
}

KeepAwakeMinuteRange keepAwakeMinuteRange(const std::optional<KeepAwakeView>& view) {
    if (!view) {
        return {};
    }
    // Kept within what a duration in seconds can hold.
    const auto minutes = [](std::int64_t seconds) {
        // Capped so that minutes times 60 still fits an int; 43200 seconds gives 720.
        return static_cast<int>(std::clamp<std::int64_t>(seconds / 60, 0, std::numeric_limits<int>::max() / 60));
    };
    // A 30-second minimum gives 0 minutes and is raised to 1; a 30-second maximum gives 0, so the
    // range 1..0 is empty.
    return {std::max(1, minutes(view->minDurationSeconds)), minutes(view->maxDurationSeconds)};
}

int clampedKeepAwakeMinutes(int minutes, const KeepAwakeMinuteRange& range) {
    // With an empty range (lowest 5, highest 3), 4 is raised to 5 and then lowered to 3.
    return std::min(std::max(minutes, range.lowest), range.highest);
}

bool keepAwakeCanAsk(int chosenSeconds, const KeepAwakeMinuteRange& range, bool hasMachine, bool hasView, bool busy) {
    if (!hasMachine || !hasView || busy || range.isEmpty()) {
        return false;
    }
    // Computed in 64 bits so that lowest times 60 cannot overflow; a lowest of 2 needs at least
    // 120 seconds.
    return static_cast<std::int64_t>(chosenSeconds) >= static_cast<std::int64_t>(range.lowest) * 60;
}

} // namespace veltrune
