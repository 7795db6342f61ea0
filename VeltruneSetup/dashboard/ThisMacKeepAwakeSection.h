#pragma once

#include <QWidget>

namespace veltrune {

class VTErrorSlot;
class GateBox;
class SetupStore;
class VTButton;
class VTIconTile;
class VTRow;
class VTSpinner;

// "Keep awake": the keep-awake state of this Mac with "Keep awake…", or "Extend" and "Stop"
// while it is active, each under the keep-awake gate; the keep-awake error below.
class ThisMacKeepAwakeSection : public QWidget {
    Q_OBJECT
public:
    explicit ThisMacKeepAwakeSection(SetupStore& store, QWidget* parent = nullptr);

    void sync();

    VTRow* row() const { return m_row; }
    GateBox* keepAwakeGate() const { return m_keepAwakeGate; }
    GateBox* extendGate() const { return m_extendGate; }
    GateBox* stopGate() const { return m_stopGate; }

Q_SIGNALS:
    // "Keep awake…" or "Extend": the page opens the keep-awake sheet.
    void sheetRequested();

private:
    SetupStore& m_store;
    VTRow* m_row;
    VTIconTile* m_icon;
    VTSpinner* m_spinner;
    VTButton* m_keepAwakeButton;
    VTButton* m_extendButton;
    VTButton* m_stopButton;
    GateBox* m_keepAwakeGate;
    GateBox* m_extendGate;
    GateBox* m_stopGate;
    VTErrorSlot* m_error;
};

} // namespace veltrune
