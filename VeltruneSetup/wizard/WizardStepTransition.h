#pragma once

#include <QEasingCurve>

namespace veltrune {

// How the wizard changes from one step to the next. The new step fades in (rising from
// `insertionOffsetY` points below its place); the old one fades out without moving.
struct WizardStepTransition {
    double seconds = 0;
    QEasingCurve::Type easing = QEasingCurve::Linear;
    int insertionOffsetY = 0;
    bool insertionFades = true;
    bool removalFades = true;
    int removalOffsetY = 0;

    bool operator==(const WizardStepTransition&) const = default;
};

// With Reduce Motion: a linear 0.12-second fade, no movement. Otherwise: 0.28 seconds, ease-out,
// the new step rising 8 points as it fades in.
WizardStepTransition wizardStepTransition(bool reduceMotion);

} // namespace veltrune
