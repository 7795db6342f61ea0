#pragma once

#include <QWidget>

class QMenu;

namespace veltrune {

class VTSwitch;
class VTErrorSlot;
class SetupStore;
class VTButton;
class VTRow;
class VTSection;
class VTSpinner;
class VTStatusPill;

// "Veltrune on this Mac": the agent service (start, stop, restart after a confirmation), the
// recovery helper (start or restart) and whether the app opens at login, with the login item's
// error under the rows.
class ThisMacServiceSection : public QWidget {
    Q_OBJECT
public:
    explicit ThisMacServiceSection(SetupStore& store, QWidget* parent = nullptr);

    void sync();

    VTRow* serviceRow() const { return m_serviceRow; }
    VTRow* helperRow() const { return m_helperRow; }
    VTRow* loginRow() const { return m_loginRow; }
    QMenu* serviceMenu() const { return m_serviceMenu; }

private:
    void confirmRestart();
    // The control that replaced the pressed one, else the pressed one back; nothing meanwhile.
    static QWidget* serviceControl(QWidget* replacing, QWidget* pressed);

    SetupStore& m_store;
    VTSection* m_section;
    VTRow* m_serviceRow;
    VTStatusPill* m_servicePill;
    VTSpinner* m_serviceSpinner;
    VTButton* m_restartButton;
    VTButton* m_moreButton;
    QMenu* m_serviceMenu;
    VTButton* m_startButton;
    VTRow* m_helperRow;
    VTStatusPill* m_helperPill;
    VTSpinner* m_helperSpinner;
    VTButton* m_helperButton;
    VTRow* m_loginRow;
    VTButton* m_openLoginItemsButton;
    VTSwitch* m_loginSwitch;
    VTErrorSlot* m_loginError;
};

} // namespace veltrune
