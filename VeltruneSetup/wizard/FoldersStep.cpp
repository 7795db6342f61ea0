/*
 * Lays out the folders screen as a scaffold holding the connection problem card over the shared
 * folders panel, with back and Continue in the footer. Continue calls advance whatever folders are
 * approved. sync runs on each store change and shows the "add later" subtitle only while the
 * approved list is empty.
 */
#include "VeltruneSetup/wizard/FoldersStep.h"

#include "VeltruneSetup/panels/FoldersPanel.h"
#include "VeltruneSetup/panels/VTConnectionProblemCard.h"
#include "VeltruneSetup/wizard/WizardBackButton.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupStore.h"

#include <QVBoxLayout>

namespace veltrune {

FoldersStep::FoldersStep(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store),
      m_scaffold(new WizardScaffold(QStringLiteral("Choose the folders your phone may open"))) {
    setObjectName(QStringLiteral("foldersStep"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    m_scaffold->addContent(new VTConnectionProblemCard(m_store, true));
    m_scaffold->addContent(new FoldersPanel(m_store));

    m_scaffold->addFooter(new WizardBackButton(m_store));
    m_scaffold->addFooterStretch();
    auto* next = new WizardPrimaryButton(QStringLiteral("Continue"), [this] { m_store.advance(); });
    next->setObjectName(QStringLiteral("continueButton"));
    m_scaffold->addFooter(next);

    connect(&m_store, &SetupStore::changed, this, &FoldersStep::sync);
    sync();
}

void FoldersStep::sync() {
    // Passing nullopt clears the subtitle: it goes once the first folder is approved and comes
    // back if every folder is removed.
    const bool noneYet = m_store.approvedFolders().empty();
    const std::optional<QString> subtitle =
        noneYet ? std::optional<QString>(QStringLiteral("You can add folders later.")) : std::nullopt;
    m_scaffold->setSubtitle(subtitle);
}

} // namespace veltrune
