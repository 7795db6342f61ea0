/*
 * Screen for a step without its own view: a scaffold titled with the step's title, whose footer
 * holds only a back button followed by a stretch, keeping the button on the left.
 */
#include "VeltruneSetup/wizard/WizardPlaceholderStep.h"

#include "VeltruneSetup/wizard/WizardBackButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include <QVBoxLayout>

namespace veltrune {

WizardPlaceholderStep::WizardPlaceholderStep(SetupStep step, SetupStore& store, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("placeholderStep"));
    auto* scaffold = new WizardScaffold(SetupSteps::title(step));
    // Given the store, the back button hides itself when this step has no previous step.
    scaffold->addFooter(new WizardBackButton(store));
    scaffold->addFooterStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);
}

} // namespace veltrune
