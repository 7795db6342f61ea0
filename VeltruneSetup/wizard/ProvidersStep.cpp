/*
 * Builds the providers screen and mirrors two store values into its footer. The constructor places
 * the connection problem card and the providers panel in the scaffold, and wires Check again to
 * launch the store's provider recheck as a task. It then hooks sync to the store's changed signal
 * and calls it once, so both buttons start in the current state. The primary button is created
 * with an empty title, and sync supplies its text from the number of ready providers.
 */
#include "VeltruneSetup/wizard/ProvidersStep.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/panels/ProvidersPanel.h"
#include "VeltruneSetup/panels/VTConnectionProblemCard.h"
#include "VeltruneSetup/wizard/WizardBackButton.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupFlow.h"
#include "hosted/store/SetupStore.h"

#include <QVBoxLayout>

namespace veltrune {

namespace {

const QString checkAgainTitle = QStringLiteral("Check again");

} // namespace

ProvidersStep::ProvidersStep(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store),
      m_scaffold(
          new WizardScaffold(QStringLiteral("Your providers"),
                             QStringLiteral("These coding agents are on this Mac. Sign in to the ones you "
                                            "want to use from your phone."))),
      m_checkAgain(new VTButton(checkAgainTitle, VTButton::Style::bordered, VTButton::ControlSize::large)),
      m_next(new WizardPrimaryButton(QString(), [this] { m_store.advance(); })) {
    setObjectName(QStringLiteral("providersStep"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    m_scaffold->addContent(new VTConnectionProblemCard(m_store, true));
    m_scaffold->addContent(new ProvidersPanel(m_store));

    m_scaffold->addFooter(new WizardBackButton(m_store));
    m_scaffold->addFooterStretch();
    m_checkAgain->setObjectName(QStringLiteral("checkAgainButton"));
    m_checkAgain->setSymbol(QStringLiteral("arrow.clockwise"));
    connect(m_checkAgain, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.recheckProviders(), "re-check the providers"); });
    m_scaffold->addFooter(m_checkAgain);
    m_next->setObjectName(QStringLiteral("continueButton"));
    m_scaffold->addFooter(m_next);

    connect(&m_store, &SetupStore::changed, this, &ProvidersStep::sync);
    sync();
}

void ProvidersStep::sync() {
    const bool checking = m_store.isBusy(StoreActivity::refreshProviders);
    // The busy look and the enabled state change together, and only when the store's activity
    // differs from what the button shows. While a recheck runs the disabled button cannot start
    // another one.
    if (m_checkAgain->isBusy() != checking) {
        // The busy button shows only its small spinner; the title stays its spoken name.
        m_checkAgain->setBusy(checking);
        m_checkAgain->setEnabled(!checking);
    }
    // The title comes entirely from SetupFlow for the current count of ready providers, and it is
    // reassigned only when the text changes.
    const QString title = SetupFlow::providersPrimaryTitle(m_store.readyProviderCount());
    if (m_next->title() != title) {
        m_next->setTitle(title);
    }
}

} // namespace veltrune
