#include "VeltruneSetup/wizard/WizardStepFactory.h"

#include "VeltruneSetup/wizard/AccountStep.h"
#include "VeltruneSetup/wizard/WelcomeStep.h"
#include "VeltruneSetup/wizard/WizardPlaceholderStep.h"

namespace veltrune {

QWidget* makeWizardStep(SetupStep step, SetupStore& store) {
    switch (step) {
    case SetupStep::welcome:
        return new WelcomeStep(store);
    case SetupStep::account:
        return new AccountStep(store);
    // Steps whose screens are still to come.
    case SetupStep::thisMac:
    case SetupStep::folders:
    case SetupStep::providers:
    case SetupStep::stayAvailable:
    case SetupStep::phone:
    case SetupStep::done:
        return new WizardPlaceholderStep(step, store);
    }
    return new WizardPlaceholderStep(step, store);
}

} // namespace veltrune
