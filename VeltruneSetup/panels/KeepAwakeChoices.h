#pragma once

#include "hosted/records/KeepAwakeView.h"

#include <QString>

#include <optional>
#include <vector>

namespace veltrune {

// The whole minutes the keep-awake sheet's custom duration may take.
struct KeepAwakeMinuteRange {
    int lowest = 1;
    int highest = 720;

    // A machine whose limits leave no whole minute (a maximum under a minute, or limits that
    // cross) has no custom duration to offer.
    bool isEmpty() const { return highest < lowest; }
    bool operator==(const KeepAwakeMinuteRange&) const = default;
};

// A preset's chip: whole hours and " h" from an hour up, else whole minutes and " min".
QString keepAwakeChipLabel(int seconds);

// The view's limits in whole minutes (the lowest at least 1); 1 to 720 without a view.
KeepAwakeMinuteRange keepAwakeMinuteRange(const std::optional<KeepAwakeView>& view);

// Raised to the lowest minute, then lowered to the highest.
int clampedKeepAwakeMinutes(int minutes, const KeepAwakeMinuteRange& range);

// Whether "Keep awake" can ask for `chosenSeconds`: a request needs this Mac's machine record and
// its keep-awake view (without them the store sends nothing), a custom range, no request in flight,
// and a duration of at least the range's lowest minute.
bool keepAwakeCanAsk(int chosenSeconds, const KeepAwakeMinuteRange& range, bool hasMachine, bool hasView, bool busy);

} // namespace veltrune
