#pragma once

#include "VeltruneSetup/wizard/WizardStepTransition.h"

#include <QWidget>

namespace veltrune {

class IdentityHolder;
class SetupStore;
class WizardRail;
class WizardStepStage;

// The window's content while the app is in setup: the step rail (236 points), a hairline and the
// current step's screen. A change of step destroys the old screen and makes the new one (its
// view-local state starts afresh), with the step transition of the current Reduce Motion setting.
class WizardView : public QWidget {
    Q_OBJECT
public:
    static constexpr int railWidth = 236;

    explicit WizardView(SetupStore& store, QWidget* parent = nullptr);

    WizardRail* rail() const { return m_rail; }
    // Holds the current step's screen, identified by the step.
    IdentityHolder* stepHolder() const;
    QWidget* currentStep() const;
    // The transition a step change uses now (from UiEnv's Reduce Motion setting).
    WizardStepTransition transition() const;

private:
    void sync();

    SetupStore& m_store;
    WizardRail* m_rail;
    WizardStepStage* m_stage;
};

} // namespace veltrune
