/*
 * Turns the setup store's step state into rail rows and decides when the close-window note shows.
 * railRows walks SetupSteps::allCases in order. For each step it marks the row equal to `current`,
 * marks completed steps other than `current` as done, and asks SetupFlow::canVisit whether the
 * step is reachable. The row methods then derive spoken text and the marker number from the step's
 * zero-based raw value.
 */
#include "VeltruneSetup/wizard/WizardRailPresenter.h"

#include "hosted/store/SetupFlow.h"

namespace veltrune {

QString RailRow::accessibleLabel() const {
    // Positions are 1-based: a step with raw value 2 reads "<title>, step 3 of N", where N is the
    // size of allCases.
    return QStringLiteral("%1, step %2 of %3")
        .arg(SetupSteps::title(step))
        .arg(SetupSteps::rawValue(step) + 1)
        .arg(SetupSteps::allCases.size());
}

QString RailRow::accessibleValue() const {
    // Current wins over done, so a row flagged both ways is still spoken as the current step.
    if (current) {
        return QStringLiteral("Current step");
    }
    return done ? QStringLiteral("Done") : QStringLiteral("Not done");
}

QString RailRow::markerText() const {
    return QString::number(SetupSteps::rawValue(step) + 1);
}

std::vector<RailRow> railRows(SetupStep current, const QSet<SetupStep>& completed, bool signedIn,
                              bool enrolled) {
    std::vector<RailRow> rows;
    rows.reserve(SetupSteps::allCases.size());
    for (SetupStep step : SetupSteps::allCases) {
        RailRow row;
        row.step = step;
        row.current = step == current;
        row.done = completed.contains(step) && !row.current;
        row.reachable = SetupFlow::canVisit(step, current, completed, signedIn, enrolled);
        rows.push_back(row);
    }
    return rows;
}

bool railShowsSafeToCloseNote(bool safeToClose, SetupStep current) {
    return safeToClose && current != SetupStep::done;
}

} // namespace veltrune
