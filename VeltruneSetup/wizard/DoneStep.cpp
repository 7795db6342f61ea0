/*
 * Builds the wizard's closing screen: a scaffold holding a summary card of four icon rows and a
 * muted note, with back, close-window and open-dashboard buttons in the footer. Each SetupStore
 * change calls sync, which recomputes each row's text and tile role from the store and rewrites
 * the note with the Mac's name. setRow touches a row's widgets only when their value differs. The
 * static helpers supply the singular or plural wording for the folder and provider rows.
 */
#include "VeltruneSetup/wizard/DoneStep.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/wizard/WizardBackButton.h"
#include "VeltruneSetup/wizard/WizardPrimaryButton.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupStore.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

DoneStep::DoneStep(SetupStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("doneStep"));
    auto* scaffold = new WizardScaffold(QStringLiteral("You're all set"),
                                        QStringLiteral("You can close this window. Veltrune keeps running."));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scaffold);

    auto* card = new VTCard(16);
    card->setObjectName(QStringLiteral("summaryCard"));
    card->contentLayout()->setSpacing(12);
    // These roles are only the starting tiles; sync, called at the end of the constructor, sets
    // the real ones. The providers row starts as a warning, matching zero ready.
    m_mac = summaryRow(QStringLiteral("macSummary"), QStringLiteral("desktopcomputer"), VTRole::neutral);
    m_folders = summaryRow(QStringLiteral("foldersSummary"), QStringLiteral("folder"), VTRole::neutral);
    m_providers =
        summaryRow(QStringLiteral("providersSummary"), QStringLiteral("key.horizontal"), VTRole::warning);
    m_phone = summaryRow(QStringLiteral("phoneSummary"), QStringLiteral("iphone"), VTRole::neutral);
    // The rows appear in the card in this order.
    for (const SummaryRow* row : {&m_mac, &m_folders, &m_providers, &m_phone}) {
        card->addWidget(row->row);
    }
    scaffold->addContent(card);
    m_note = new VTText(QString(), TextStyle::body);
    m_note->setObjectName(QStringLiteral("whereWorkRuns"));
    m_note->setColor(AppTheme::muted());
    scaffold->addContent(m_note);

    scaffold->addFooter(new WizardBackButton(m_store));
    scaffold->addFooterStretch();
    auto* close =
        new VTButton(QStringLiteral("Close window"), VTButton::Style::bordered, VTButton::ControlSize::large);
    close->setObjectName(QStringLiteral("closeWindowButton"));
    // Closes whichever window is active, which need not be this one; when the app has no active
    // window, the click does nothing.
    connect(close, &QAbstractButton::clicked, this, [] {
        // As if the key window's close button were clicked; without one there is nothing to close.
        if (QWidget* key = QApplication::activeWindow()) {
            key->close();
        }
    });
    scaffold->addFooter(close);
    // Opening the dashboard is the store's next step, so this only calls advance.
    auto* open = new WizardPrimaryButton(QStringLiteral("Open dashboard"), [this] { m_store.advance(); });
    open->setObjectName(QStringLiteral("openDashboardButton"));
    scaffold->addFooter(open);

    connect(&m_store, &SetupStore::changed, this, &DoneStep::sync);
    sync();
}

// Sharing everything ignores the count; otherwise false and 1 give "1 folder", and false and 0
// give "0 folders".
QString DoneStep::folderSummary(bool shareAllFolders, std::size_t approvedCount) {
    if (shareAllFolders) {
        return QStringLiteral("Every folder on this Mac");
    }
    if (approvedCount == 1) {
        return QStringLiteral("1 folder");
    }
    return QString::number(approvedCount) + QStringLiteral(" folders");
}

// 1 gives "1 provider ready"; 0 gives "0 providers ready", as does any other count in the plural
// form.
QString DoneStep::providerSummary(int readyCount) {
    if (readyCount == 1) {
        return QStringLiteral("1 provider ready");
    }
    return QString::number(readyCount) + QStringLiteral(" providers ready");
}

// Rows start with empty text; sync fills them. The row is made a single accessible element whose
// name setRow keeps equal to its text.
DoneStep::SummaryRow DoneStep::summaryRow(const QString& objectName, const QString& symbol, VTRole role) {
    SummaryRow summary;
    summary.row = new QWidget;
    summary.row->setObjectName(objectName);
    auto* layout = new QHBoxLayout(summary.row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    summary.tile = new VTIconTile(symbol, role);
    layout->addWidget(summary.tile, 0, Qt::AlignVCenter);
    summary.text = new VTText(QString(), TextStyle::headline);
    layout->addWidget(summary.text, 1, Qt::AlignVCenter);
    // One element for screen readers: the tile is decoration, the text says it all.
    makeAccessibilityElement(summary.row, QAccessible::StaticText);
    return summary;
}

// Compares before setting, so a store change that leaves a row as it was causes no text or
// accessible-name update.
void DoneStep::setRow(SummaryRow& row, const QString& text, VTRole role) {
    if (row.text->text() != text) {
        row.text->setText(text);
        row.row->setAccessibleName(text);
    }
    if (row.tile->role() != role) {
        row.tile->setRole(role);
    }
}

void DoneStep::sync() {
    const VTStatusValue mac = m_store.thisMacStatus();
    setRow(m_mac, mac.label(), mac.role());
    setRow(m_folders, folderSummary(m_store.shareAllFolders(), m_store.approvedFolders().size()),
           VTRole::neutral);
    const int ready = m_store.readyProviderCount();
    // Fewer than one ready provider is a warning: 0 gives a warning tile, and 2 gives a success
    // tile.
    setRow(m_providers, providerSummary(ready), ready < 1 ? VTRole::warning : VTRole::success);
    const std::optional<QString>& phone = m_store.pairing().connectedDevice;
    // A paired device name gives "<name> connected" with a success tile; no device gives the
    // neutral "No phone paired yet".
    setRow(m_phone, phone ? *phone + QStringLiteral(" connected") : QStringLiteral("No phone paired yet"),
           phone ? VTRole::success : VTRole::neutral);
    // Unlike the rows, the note is set on every sync with the current Mac name.
    m_note->setText(QStringLiteral("Open Veltrune on your phone to start a chat. Your work runs here, on ") +
                    m_store.macName() + QStringLiteral("."));
}

} // namespace veltrune
