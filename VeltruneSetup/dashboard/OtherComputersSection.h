#pragma once

#include "VeltruneSetup/dashboard/KeyedRowList.h"

#include <QWidget>

class QVBoxLayout;

namespace veltrune {

class VTErrorSlot;
class SetupStore;
class VTButton;
class VTRow;

// "Other computers": "Add another computer" with "Get setup command…", one row per setup command
// (its state, its expiry or when it was made, and "Revoke" while pending: no confirmation), and
// the setup-command error with a reload, hidden while the add-computer sheet is open (the sheet
// shows that error itself).
class OtherComputersSection : public QWidget {
    Q_OBJECT
public:
    explicit OtherComputersSection(SetupStore& store, QWidget* parent = nullptr);

    void sync();
    // The add-computer sheet is open.
    void setSheetOpen(bool open);

    VTRow* addRow() const { return m_addRow; }
    VTButton* getCommandButton() const { return m_getCommand; }
    VTErrorSlot* error() const { return m_error; }
    // The command rows shown, in order.
    QList<VTRow*> commandRows() const;

Q_SIGNALS:
    void addComputerRequested();

private:
    class CommandRow;
    // Where the focus goes after revoking a setup command: its "Revoke" back (it failed), else
    // the next pending command's, the one before's, "Get setup command…"; nothing while it runs.
    QWidget* afterRevoke() const;

    SetupStore& m_store;
    VTRow* m_addRow;
    VTButton* m_getCommand;
    KeyedRowList<CommandRow> m_rows;
    VTErrorSlot* m_error;
    bool m_sheetOpen = false;
    // The command being revoked and its place in the list then.
    QString m_revoking;
    qsizetype m_revokingAt = -1;
};

} // namespace veltrune
