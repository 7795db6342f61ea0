/*
 * Picks one of two fixed transitions by the Reduce Motion flag; the removal offset and both fade
 * flags keep the struct's defaults, so the old step fades out in place either way.
 */
#include "VeltruneSetup/wizard/WizardStepTransition.h"

namespace veltrune {

WizardStepTransition wizardStepTransition(bool reduceMotion) {
    WizardStepTransition transition;
    if (reduceMotion) {
        transition.seconds = 0.12;
        transition.easing = QEasingCurve::Linear;
        transition.insertionOffsetY = 0;
    } else {
        transition.seconds = 0.28;
        transition.easing = QEasingCurve::OutCubic;
        transition.insertionOffsetY = 8;
    }
    return transition;
}

} // namespace veltrune
