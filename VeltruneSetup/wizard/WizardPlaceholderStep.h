#pragma once

#include "hosted/store/SetupStep.h"

#include <QWidget>

namespace veltrune {

class SetupStore;

// Stands in for a step whose screen is not built yet: the step's title and the back button.
class WizardPlaceholderStep : public QWidget {
    Q_OBJECT
public:
    WizardPlaceholderStep(SetupStep step, SetupStore& store, QWidget* parent = nullptr);
};

} // namespace veltrune
