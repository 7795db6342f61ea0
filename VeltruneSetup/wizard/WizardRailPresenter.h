#pragma once

#include "hosted/store/SetupStep.h"

#include <QSet>
#include <QString>

#include <vector>

namespace veltrune {

// One row of the wizard's step rail, as the store's state has it.
struct RailRow {
    SetupStep step = SetupStep::welcome;
    bool current = false;
    // Completed and not the current step (a completed current step is drawn as current).
    bool done = false;
    // The store lets the rail go there (SetupFlow::canVisit); the current step always is.
    bool reachable = false;

    // A click goes somewhere: reachable and not current.
    bool clickable() const { return reachable && !current; }
    // "This Mac, step 3 of 8".
    QString accessibleLabel() const;
    // "Current step", "Done" or "Not done".
    QString accessibleValue() const;
    // The marker's text: the 1-based position (a done row shows a checkmark instead).
    QString markerText() const;

    bool operator==(const RailRow&) const = default;
};

// The eight rows, welcome to done.
std::vector<RailRow> railRows(SetupStep current, const QSet<SetupStep>& completed, bool signedIn,
                              bool enrolled);

// The "You can close this window" note: once this Mac is safe to leave, except on the last step.
bool railShowsSafeToCloseNote(bool safeToClose, SetupStep current);

} // namespace veltrune
