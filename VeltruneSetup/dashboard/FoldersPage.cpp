/*
 * Shows either the folders panel or a not-shared card, depending on whether the store reports this
 * Mac as enrolled. The constructor builds the card and subscribes to the store. Every store change
 * then runs sync(), which retitles the page with the current Mac name and swaps which of the two
 * is visible.
 */
#include "VeltruneSetup/dashboard/FoldersPage.h"

#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTEmptyState.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/PanelSlots.h"

#include "hosted/store/SetupStore.h"

namespace veltrune {

namespace {

QString foldersSubtitle(const QString& macName) {
    return QStringLiteral("Your phone can open these folders on ") + macName + QStringLiteral(" and nothing else.");
}

} // namespace

FoldersPage::FoldersPage(SetupStore& store, QWidget* parent)
    : VTPage(QStringLiteral("Folders"), foldersSubtitle(store.macName()), parent), m_store(store) {
    setObjectName(QStringLiteral("foldersPage"));
    auto* card = new VTCard(16);
    card->setObjectName(QStringLiteral("notSharedCard"));
    auto* empty = new VTEmptyState(QStringLiteral("folder"), QStringLiteral("This Mac isn't shared"),
                                   QStringLiteral("Share this Mac on the This Mac page to choose folders."));
    empty->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    card->addWidget(empty);
    // m_empty holds the card, not the empty state inside it, so hiding it hides the whole card.
    m_empty = card;
    addWidget(card);
    connect(&m_store, &SetupStore::changed, this, &FoldersPage::sync);
    sync();
}

void FoldersPage::sync() {
    setPageTexts(this, QStringLiteral("Folders"), foldersSubtitle(m_store.macName()));
    const bool enrolled = m_store.enrolled();
    // The panel is made the first time enrollment is seen and then kept. Later unenrollment only
    // hides it, so the same widget returns when the Mac is shared again.
    if (enrolled && !m_panel) {
        m_panel = makeFoldersPanel(m_store);
        addWidget(m_panel);
    }
    if (m_panel) {
        setShown(m_panel, enrolled);
    }
    setShown(m_empty, !enrolled);
}

} // namespace veltrune
