#pragma once

#include "hosted/store/SetupStep.h"

class QWidget;

namespace veltrune {

class SetupStore;

// The screen of one wizard step, made afresh each time the step is entered. Every step's screen
// is chosen here, and only here: a new step screen is added to this function.
QWidget* makeWizardStep(SetupStep step, SetupStore& store);

} // namespace veltrune
