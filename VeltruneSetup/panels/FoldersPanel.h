#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <map>

class QAbstractButton;
class QVBoxLayout;

namespace veltrune {

class GateBox;
class VTErrorSlot;
class SetupStore;
class VTButton;
class VTEmptyState;
class VTPendingLabel;
class VTRow;
class VTSection;
class VTSkeleton;

// The editor of the folders the phone may open: the approved folders of the local agent service
// with "Remove" on each, "Add folder…" through the folder picker, and the switch that lets the
// phone open any folder (turned on only after a confirmation). It keeps no list of its own: the
// list and the switch come from the store's local status, every change is a store action.
class FoldersPanel : public QWidget {
    Q_OBJECT
public:
    explicit FoldersPanel(SetupStore& store, QWidget* parent = nullptr);

    // Opens the folder picker; the chosen folders go to the store in one call.
    void addFolders();

private:
    void sync();
    void syncRows();
    void toggleShareAll(bool on);
    QCoro::Task<void> approve(QStringList paths);
    void endAdd();
    // Where the focus goes after adding folders: the first row added (nothing: it stays).
    QWidget* addedRow() const;
    // Where the focus goes after removing a folder: the row that followed it, else the one before,
    // else the add button.
    QWidget* rowAfterRemoval() const;
    QWidget* removeButtonOf(const QString& id) const;

    SetupStore& m_store;
    VTSection* m_approved;
    VTPendingLabel* m_pending = nullptr;
    VTSkeleton* m_skeleton = nullptr;
    VTEmptyState* m_empty;
    QWidget* m_rowsBox;
    QVBoxLayout* m_rowsLayout;
    // The rows by scope id.
    std::map<QString, VTRow*> m_rows;
    VTButton* m_addButton;
    GateBox* m_addGate;
    VTErrorSlot* m_error;
    QAbstractButton* m_shareAllSwitch;
    bool m_confirmsShareAll = false;
    // While folders chosen in the picker are being added: the folders listed before; once the
    // add ended, the folders it added.
    bool m_adding = false;
    QSet<QString> m_idsBeforeAdd;
    QSet<QString> m_idsAdded;
    // The folder being removed and its neighbours then.
    QString m_removing;
    QString m_removingNext;
    QString m_removingPrevious;
};

} // namespace veltrune
