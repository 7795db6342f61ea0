/*
 * Maps each setup step to a newly allocated screen widget, passing the shared store to its
 * constructor; the caller takes the returned widget.
 */
#include "VeltruneSetup/wizard/WizardStepFactory.h"

#include "VeltruneSetup/wizard/AccountStep.h"
#include "VeltruneSetup/wizard/DoneStep.h"
#include "VeltruneSetup/wizard/FoldersStep.h"
#include "VeltruneSetup/wizard/PhoneStep.h"
#include "VeltruneSetup/wizard/ProvidersStep.h"
#include "VeltruneSetup/wizard/StayAvailableStep.h"
#include "VeltruneSetup/wizard/ThisMacStep.h"
#include "VeltruneSetup/wizard/WelcomeStep.h"

namespace veltrune {

QWidget* makeWizardStep(SetupStep step, SetupStore& store) {
    switch (step) {
    case SetupStep::welcome:
        return new WelcomeStep(store);
    case SetupStep::account:
        return new AccountStep(store);
    case SetupStep::thisMac:
        return new ThisMacStep(store);
    case SetupStep::folders:
        return new FoldersStep(store);
    case SetupStep::providers:
        return new ProvidersStep(store);
    case SetupStep::stayAvailable:
        return new StayAvailableStep(store);
    case SetupStep::phone:
        return new PhoneStep(store);
    case SetupStep::done:
        return new DoneStep(store);
    }
    // Reached only for a value that matches none of the listed enumerators. It falls back to the
    // welcome screen instead of returning null.
    return new WelcomeStep(store);
}

} // namespace veltrune
