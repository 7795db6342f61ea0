/*
 * Lays out the rail, a vertical hairline and the step stage side by side, and keeps the stage's
 * screen in step with the store. Every SetupStore::changed re-runs sync, which hands the stage the
 * current step's raw value as identity, a maker for that step's screen and the transition for the
 * Reduce Motion setting read at that moment.
 */
#include "VeltruneSetup/wizard/WizardView.h"

#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/wizard/WizardHairline.h"
#include "VeltruneSetup/wizard/WizardRail.h"
#include "VeltruneSetup/wizard/WizardStepFactory.h"
#include "VeltruneSetup/wizard/WizardStepStage.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>

namespace veltrune {

WizardView::WizardView(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_rail(new WizardRail(store)), m_stage(new WizardStepStage) {
    setObjectName(QStringLiteral("wizardView"));
    m_rail->setFixedWidth(railWidth);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_rail);
    layout->addWidget(new WizardHairline(Qt::Vertical));
    layout->addWidget(m_stage, 1);
    connect(&m_store, &SetupStore::changed, this, &WizardView::sync);
    // Shows the first step at construction, before any change signal arrives.
    sync();
}

IdentityHolder* WizardView::stepHolder() const {
    return m_stage->holder();
}

QWidget* WizardView::currentStep() const {
    return m_stage->holder()->current();
}

WizardStepTransition WizardView::transition() const {
    return wizardStepTransition(UiEnv::current().reduceMotion());
}

void WizardView::sync() {
    const SetupStep step = m_store.step();
    // The step is captured by value, so the maker builds the step read here even if the store has
    // moved on by the time it runs.
    m_stage->show(
        QString::number(SetupSteps::rawValue(step)), [this, step] { return makeWizardStep(step, m_store); },
        transition());
}

} // namespace veltrune
