#pragma once

#include <QWidget>

namespace veltrune {

class VTErrorSlot;
class SetupStore;
class VTButton;
class VTIconTile;
class VTRow;
class VTSpinner;

// "Updates": the app's version, where the update check stands, and its one button ("Check for
// updates", or "Update now"/"Download update" when a release is available); the update error
// below.
class ThisMacUpdatesSection : public QWidget {
    Q_OBJECT
public:
    explicit ThisMacUpdatesSection(SetupStore& store, QWidget* parent = nullptr);

    void sync();

    VTRow* row() const { return m_row; }

private:
    SetupStore& m_store;
    VTRow* m_row;
    VTIconTile* m_icon;
    VTSpinner* m_spinner;
    VTButton* m_installButton;
    VTButton* m_checkButton;
    VTErrorSlot* m_error;
};

} // namespace veltrune
