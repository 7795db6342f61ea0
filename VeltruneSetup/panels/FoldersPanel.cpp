/*
 * Builds the folders page and redraws it in sync() on each store change. The page holds an
 * "Approved folders" section (an empty state or one row per folder), a gated Add folder button, an
 * error slot, and an "Every folder" switch. Adding runs from addFolders() through the current
 * FolderPicker to approve(), which records the folder ids present before the store call so
 * endAdd() can tell which are new. addedRow() uses those sets to point FocusKeeper at the new
 * row's Remove button. Removing records the removed row's neighbours so rowAfterRemoval() can move
 * the focus to one of them.
 */
#include "VeltruneSetup/panels/FoldersPanel.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTEmptyState.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTSwitch.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/panels/FolderPicker.h"

#include "hosted/store/SetupStore.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPointer>
#include <QSet>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Used for both the switch's accessible name and its row title, so the two read alike.
const QString shareAllTitle = QStringLiteral("Let my phone open any folder on this Mac");

} // namespace

FoldersPanel::FoldersPanel(SetupStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("foldersPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);

    m_approved = new VTSection(QStringLiteral("Approved folders"));
    m_approved->setObjectName(QStringLiteral("approvedFoldersSection"));
    // The empty state's action runs the same addFolders() as the Add button.
    m_empty =
        new VTEmptyState(QStringLiteral("folder.badge.plus"), QStringLiteral("No folders yet"),
                         QStringLiteral("Add the folders your code lives in. Your phone can open these and "
                                        "nothing else."),
                         QStringLiteral("Add folder…"), [this] { addFolders(); });
    m_empty->setObjectName(QStringLiteral("foldersEmptyState"));
    // Holds one VTRow per folder; syncRows() creates, deletes and orders them.
    m_rowsBox = new QWidget;
    m_rowsBox->setObjectName(QStringLiteral("folderRowsBox"));
    m_rowsBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_rowsLayout = new QVBoxLayout(m_rowsBox);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(0);
    // Both widgets sit in the section. sync() shows the empty state only with a status and no
    // folders, and the rows box only with a status and folders; with no status, neither shows.
    m_approved->addWidget(m_empty);
    m_approved->addWidget(m_rowsBox);
    layout->addWidget(m_approved);

    auto* addLine = new QWidget;
    auto* addLayout = new QHBoxLayout(addLine);
    addLayout->setContentsMargins(0, 0, 0, 0);
    m_addButton =
        new VTButton(QStringLiteral("Add folder…"), VTButton::Style::bordered, VTButton::ControlSize::large);
    m_addButton->setSymbol(QStringLiteral("folder.badge.plus"));
    m_addButton->setObjectName(QStringLiteral("addFolderButton"));
    m_addButton->setAccessibleName(QStringLiteral("Add folder…"));
    m_addButton->setToolTip(QStringLiteral("Add Folder… (Ctrl+O)"));
    // The gate starts open; sync() blocks it when the status says the service isn't installed.
    m_addGate = vtGate(m_addButton, VTGate::open());
    m_addGate->setObjectName(QStringLiteral("addFolderGateBox"));
    addLayout->addWidget(m_addGate);
    addLayout->addStretch(1);
    layout->addWidget(addLine);
    connect(m_addButton, &QAbstractButton::clicked, this, &FoldersPanel::addFolders);
    // Adding leads to the new row; the "any folder" switch below is never where the focus lands.
    for (VTButton* add : {m_addButton, m_empty->actionButton()}) {
        // The empty state may have no action button, so only buttons that exist get a lead.
        if (add) FocusKeeper::lead(add, this, [this] { return addedRow(); });
    }

    m_error = new VTErrorSlot;
    m_error->setObjectName(QStringLiteral("foldersErrorSlot"));
    layout->addWidget(m_error);

    auto* every = new VTSection(
        QStringLiteral("Every folder"),
        QStringLiteral("Only turn this on if you trust every device signed in to your account."));
    every->setObjectName(QStringLiteral("everyFolderSection"));
    auto* shareSwitch = new VTSwitch;
    shareSwitch->setObjectName(QStringLiteral("shareAllSwitch"));
    shareSwitch->setAccessibleName(shareAllTitle);
    m_shareAllSwitch = shareSwitch;
    every->addWidget(new VTRow(shareAllTitle, std::nullopt, std::nullopt, false, nullptr, shareSwitch));
    layout->addWidget(every);
    layout->addStretch(1);
    // The switch's request goes to toggleShareAll(), while its checked state is written only in
    // sync() from the store.
    connect(shareSwitch, &VTSwitch::requested, this, [this](bool on) { toggleShareAll(on); });

    connect(&m_store, &SetupStore::changed, this, &FoldersPanel::sync);
    sync();
}

void FoldersPanel::addFolders() {
    // A row added before is none of this add's.
    m_idsAdded.clear();
    // Started from the menu (Add Folder…, Ctrl+O) with the keyboard anywhere on the window: the
    // focus goes to the new row from there, as from the add buttons, and never on to the next
    // control when the one it is on goes busy while the folders are added.
    if (QWidget* focus = window()->focusWidget()) {
        // Only runs when the window has a focus widget.
        FocusKeeper::startFrom(focus, this, [this] { return addedRow(); });
    }
    // The picker may call back after the panel is gone; the QPointer check drops the result then.
    FolderPicker::current().choose(this, [self = QPointer(this)](const QStringList& paths) {
        if (!self) {
            return;
        }
        // The agent takes absolute paths only.
        launchTask(self->approve(FolderPicker::absoluteOnly(paths)), "approve folders");
    });
}

// Snapshots the ids present before the store call. While m_adding is true, addedRow() treats any
// id outside that snapshot as this add's.
QCoro::Task<void> FoldersPanel::approve(QStringList paths) {
    // Only what this add brings is where it leads (a picker cancelled calls nothing, and a
    // folder added elsewhere later is none of it).
    m_idsBeforeAdd.clear();
    m_idsAdded.clear();
    for (const auto& scope : m_store.approvedFolders()) {
        m_idsBeforeAdd.insert(scope.id);
    }
    m_adding = true;
    const QPointer self(this);
    // endAdd() runs on success and on failure, and the exception is rethrown to launchTask. The
    // self check skips it when the panel was destroyed during the await.
    try {
        co_await m_store.approveFolders(std::move(paths));
    } catch (...) {
        if (self) endAdd();
        throw;
    }
    if (self) endAdd();
}

// Records as added the ids now listed that weren't in the snapshot. Before {a, b} and after {a, b,
// c} gives {c}. A failed add that listed nothing new leaves the set empty, and addedRow() then
// returns nullptr.
void FoldersPanel::endAdd() {
    m_adding = false;
    for (const auto& scope : m_store.approvedFolders()) {
        if (!m_idsBeforeAdd.contains(scope.id)) m_idsAdded.insert(scope.id);
    }
    m_idsBeforeAdd.clear();
}

// Turning sharing off goes straight to the store without a confirmation.
void FoldersPanel::toggleShareAll(bool on) {
    if (!on) {
        launchTask(m_store.setShareAllFolders(false), "stop sharing every folder");
        return;
    }
    // A second request while the alert is open is ignored.
    if (m_confirmsShareAll) {
        return;
    }
    m_confirmsShareAll = true;
    Alert alert;
    alert.message = QStringLiteral("Let your phone open any folder?");
    alert.informativeText =
        QStringLiteral("Every device signed in to your account can then browse all of this Mac's folders.");
    alert.style = Alert::Style::warning;
    // Opens on Cancel: a Return or Space typed ahead grants nothing.
    alert.buttons = {AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel, true},
                     AlertButton{QStringLiteral("Allow any folder"), AlertButton::Role::normal, false}};
    AlertPresenter::current().present(this, alert, [self = QPointer(this)](int choice) {
        if (!self) {
            return;
        }
        self->m_confirmsShareAll = false;
        // Choice 1 is the second button, "Allow any folder"; Cancel (0) does nothing. The switch
        // then shows the store's value at the next sync().
        if (choice == 1) {
            launchTask(self->m_store.setShareAllFolders(true), "share every folder");
        }
    });
}

// The trailing control of a folder row is its Remove button; an id with no row gives nullptr.
QWidget* FoldersPanel::removeButtonOf(const QString& id) const {
    const auto found = m_rows.find(id);
    return found == m_rows.end() ? nullptr : found->second->trailing();
}

// Walks the folders in store order and returns the Remove button of the first one that counts as
// new. During an add, that is any id outside the snapshot; after it, any id in m_idsAdded. It
// returns nullptr when there is none, or when that folder has no row yet.
QWidget* FoldersPanel::addedRow() const {
    for (const auto& scope : m_store.approvedFolders()) {
        if (m_adding ? !m_idsBeforeAdd.contains(scope.id) : m_idsAdded.contains(scope.id)) {
            return removeButtonOf(scope.id);
        }
    }
    return nullptr;
}

// Tries the removed row first (still there if removal failed), then the next row, then the
// previous one, skipping hidden buttons. For [a, b, c] with b removed, the order is b, c, a. With
// none left, the focus goes to the empty state's action or to the Add button.
QWidget* FoldersPanel::rowAfterRemoval() const {
    // Not removed (it failed): the row keeps the focus.
    for (const QString& id : {m_removing, m_removingNext, m_removingPrevious}) {
        if (QWidget* button = id.isEmpty() ? nullptr : removeButtonOf(id); button && button->isVisible()) {
            return button;
        }
    }
    return m_empty->isVisible() && m_empty->actionButton() ? m_empty->actionButton() : m_addButton;
}

void FoldersPanel::sync() {
    const auto& local = m_store.local();
    const bool busyFolders = m_store.isBusy(StoreActivity::folders);

    // The pending label is created once when the folders activity turns busy, and dropped from the
    // section when it ends.
    if (busyFolders && !m_pending) {
        m_pending = new VTPendingLabel(QStringLiteral("Updating this Mac…"));
        m_pending->setObjectName(QStringLiteral("foldersPendingLabel"));
        m_approved->setAccessory(m_pending);
    } else if (!busyFolders && m_pending) {
        m_approved->setAccessory(nullptr);
        m_pending = nullptr;
    }

    // A two-line skeleton stands in while no status is known; its retry refreshes the store, and
    // it is deleted once a status arrives.
    if (!local && !m_skeleton) {
        m_skeleton = new VTSkeleton(2, [this] { launchTask(m_store.refresh(), "refresh"); });
        m_skeleton->setObjectName(QStringLiteral("foldersSkeleton"));
        m_approved->contentLayout()->insertWidget(0, m_skeleton);
    } else if (local && m_skeleton) {
        delete m_skeleton;
        m_skeleton = nullptr;
    }
    const std::vector<LocalAgentStatus::Scope> folders = m_store.approvedFolders();
    m_empty->setVisible(local && folders.empty());
    m_rowsBox->setVisible(local && !folders.empty());
    syncRows();

    m_addButton->setEnabled(!busyFolders);
    // Blocks only when a status is known and says not installed; an unknown status leaves the gate
    // open.
    m_addGate->setGate(local && !local->installed ? VTGate::blocked(QStringLiteral(
                                                        "The Veltrune service isn't installed on this Mac."))
                                                  : VTGate::open());

    m_error->setError(m_store.error(StoreArea::folders),
                      [this] { launchTask(m_store.refresh(), "refresh"); });

    // The switch mirrors the store, so a cancelled or failed request shows the store's value again
    // here.
    const bool on = m_store.shareAllFolders();
    if (m_shareAllSwitch->isChecked() != on) {
        m_shareAllSwitch->setChecked(on);
    }
    // Disabled while the share-all activity is busy, with no status, or when the service isn't
    // installed.
    m_shareAllSwitch->setEnabled(!m_store.isBusy(StoreActivity::shareAll) && local && local->installed);
}

// Reuses rows by folder id, creates rows for new ids, deletes rows whose ids are gone, then orders
// the rows as the store lists them.
void FoldersPanel::syncRows() {
    const std::vector<LocalAgentStatus::Scope> folders = m_store.approvedFolders();
    const bool busy = m_store.isBusy(StoreActivity::folders);
    std::map<QString, VTRow*> kept;
    for (const auto& scope : folders) {
        // A duplicate id in the list keeps only its first row.
        if (kept.contains(scope.id)) {
            continue;
        }
        VTRow* row = nullptr;
        if (auto found = m_rows.find(scope.id); found != m_rows.end()) {
            row = found->second;
            // Taking the reused row out of m_rows leaves only the rows of unlisted ids there after
            // the loop.
            m_rows.erase(found);
            row->setTitle(scope.label);
        } else {
            auto* remove = new VTButton(QStringLiteral("Remove"));
            remove->setObjectName(QStringLiteral("removeFolderButton"));
            row = new VTRow(scope.label, std::nullopt, std::nullopt, false,
                            new VTIconTile(QStringLiteral("folder"), VTRole::neutral), remove);
            row->setObjectName(QStringLiteral("folderRow"));
            const QString id = scope.id;
            // Finds the id in the list at click time, since its position may have changed since
            // the row was built. It records the next and previous ids for rowAfterRemoval(). If
            // the id is no longer listed, the click does nothing.
            connect(remove, &QAbstractButton::clicked, this, [this, id] {
                const std::vector<LocalAgentStatus::Scope> listed = m_store.approvedFolders();
                for (std::size_t i = 0; i < listed.size(); ++i) {
                    if (listed[i].id == id) {
                        m_removing = id;
                        m_removingNext = i + 1 < listed.size() ? listed[i + 1].id : QString();
                        m_removingPrevious = i > 0 ? listed[i - 1].id : QString();
                        launchTask(m_store.removeFolder(listed[i]), "remove folder");
                        return;
                    }
                }
            });
            FocusKeeper::lead(remove, this, [this] { return rowAfterRemoval(); });
        }
        // Every row is built here with its Remove button as the trailing control, which this cast
        // depends on.
        auto* remove = static_cast<VTButton*>(row->trailing());
        const QString spoken = QStringLiteral("Remove ") + scope.label;
        if (remove->accessibleName() != spoken) {
            remove->setAccessibleName(spoken);
        }
        // All Remove buttons are disabled while the folders activity is busy.
        remove->setEnabled(!busy);
        kept.emplace(scope.id, row);
    }
    // What is left belongs to folders no longer listed.
    for (auto& [id, row] : m_rows) {
        delete row;
    }
    m_rows = std::move(kept);
    // Lay the rows out in the service's order, a divider under all but the last.
    int index = 0;
    QSet<QString> placed;
    // `placed` skips a duplicate id so each row is placed once.
    for (const auto& scope : folders) {
        auto found = m_rows.find(scope.id);
        if (found == m_rows.end() || placed.contains(scope.id)) {
            continue;
        }
        placed.insert(scope.id);
        VTRow* row = found->second;
        // A row moves only when it stands at the wrong index.
        if (m_rowsLayout->indexOf(row) != index) {
            m_rowsLayout->removeWidget(row);
            m_rowsLayout->insertWidget(index, row);
        }
        // m_rows holds one row per distinct id, so with three rows, indexes 0 and 1 get a divider
        // and index 2 does not.
        row->setShowsDivider(index + 1 < static_cast<int>(m_rows.size()));
        ++index;
    }
}

} // namespace veltrune
