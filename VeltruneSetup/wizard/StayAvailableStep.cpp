/*
 * Builds the stay-available step and opens the keep-awake sheet when the panel asks for it. The
 * constructor lays out the problem card, the availability panel and the footer, and Continue calls
 * advance on the store. Only showKeepAwake sets m_showsKeepAwake and m_sheet; the sheet's finished
 * and destroyed signals clear the flag again.
 */
#include "VeltruneSetup/wizard/StayAvailableStep.h"

#include "VeltruneSetup/panels/VTConnectionProblemCard.h"
#include "VeltruneSetup/panels/VTKeepAwakeSheet.h"
#include "VeltruneSetup/wizard/AvailabilityPanel.h"
#include "VeltruneSetup/wizard/WizardBackButton.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupStore.h"

#include <QVBoxLayout>

namespace veltrune {

StayAvailableStep::StayAvailableStep(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store),
      m_scaffold(
          new WizardScaffold(QStringLiteral("Stay available while you're away"),
                             QStringLiteral("Choose how this Mac keeps working when you're not at it."))),
      m_panel(new AvailabilityPanel(store)) {
    setObjectName(QStringLiteral("stayAvailableStep"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    auto* problem = new VTConnectionProblemCard(m_store, true);
    problem->setObjectName(QStringLiteral("connectionProblemCard"));
    m_scaffold->addContent(problem);
    m_scaffold->addContent(m_panel);

    m_scaffold->addFooter(new WizardBackButton(m_store));
    m_scaffold->addFooterStretch();
    auto* continueButton = new WizardPrimaryButton(QStringLiteral("Continue"), [this] { m_store.advance(); });
    continueButton->setObjectName(QStringLiteral("continueButton"));
    m_scaffold->addFooter(continueButton);

    connect(m_panel, &AvailabilityPanel::keepAwakeRequested, this, &StayAvailableStep::showKeepAwake);
}

VTKeepAwakeSheet* StayAvailableStep::keepAwakeSheet() const {
    return m_sheet;
}

void StayAvailableStep::showKeepAwake() {
    // A request that arrives while the sheet is up is ignored, so this step opens at most one
    // sheet at a time.
    if (m_showsKeepAwake) {
        return;
    }
    m_showsKeepAwake = true;
    // The sheet deletes itself once closed; whichever way it closes, the step may open another.
    m_sheet = new VTKeepAwakeSheet(m_store, this);
    connect(m_sheet, &QDialog::finished, this, [this] { m_showsKeepAwake = false; });
    // Clearing the flag on destroyed as well covers a sheet that goes away without emitting
    // finished.
    connect(m_sheet, &QObject::destroyed, this, [this] { m_showsKeepAwake = false; });
    // QDialog::open shows the sheet window-modal and returns at once, so the constructor and the
    // panel keep running.
    m_sheet->open();
}

} // namespace veltrune
