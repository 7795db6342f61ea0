#pragma once

#include "VeltruneSetup/dashboard/AddComputerPresenter.h"

#include <QDialog>

class QLabel;

namespace veltrune {

class VTErrorSlot;
class SegmentedPicker;
class SetupStore;
class VTButton;
class VTCopyButton;
class VTCountdown;
class VTField;
class VTPendingLabel;
class VTText;
class ViewLifecycle;

// The sheet that adds another computer: a form (name, system, how it runs, how long the command
// lasts) until the store holds a minted command, then that command with a copy button and its
// countdown, following its state until the sheet closes. Leaving while the command is still
// pending asks first ("Keep it" or "Revoke command"); so does Escape. The sheet presents the
// step-up sheet over itself while it is open. Window-modal, opened with open().
class AddComputerSheet : public QDialog {
    Q_OBJECT
public:
    explicit AddComputerSheet(SetupStore& store, QWidget* parent = nullptr);
    ~AddComputerSheet() override;

    void sync();

    // Escape and the window's close: asks first while the command is pending.
    void reject() override;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab moves in reading order, the form's and the command's parts alike.
    bool focusNextPrevChild(bool next) override;

public:
    QWidget* form() const { return m_form; }
    QWidget* commandView() const { return m_commandView; }
    VTField* nameField() const { return m_name; }
    SegmentedPicker* systemPicker() const { return m_system; }
    SegmentedPicker* runsAsPicker() const { return m_runsAs; }
    SegmentedPicker* minutesPicker() const { return m_minutes; }
    VTButton* createButton() const { return m_create; }
    VTButton* cancelButton() const { return m_cancel; }
    VTButton* closeButton() const { return m_close; }
    VTButton* doneButton() const { return m_done; }
    QLabel* commandText() const { return m_commandText; }
    VTCopyButton* copyButton() const { return m_copy; }
    VTCountdown* countdown() const { return m_countdown; }
    VTErrorSlot* formError() const { return m_formError; }
    VTErrorSlot* commandError() const { return m_commandError; }

private:
    void fitHeight();
    void create();
    void confirmLeave();
    void finish();
    QWidget* buildForm();
    QWidget* buildCommandView();

    SetupStore& m_store;
    ViewLifecycle* m_lifecycle;
    bool m_asking = false;

    QWidget* m_form;
    VTField* m_name;
    SegmentedPicker* m_system;
    SegmentedPicker* m_runsAs;
    SegmentedPicker* m_minutes;
    VTErrorSlot* m_formError;
    VTButton* m_cancel;
    VTButton* m_create;

    QWidget* m_commandView;
    VTErrorSlot* m_commandError;
    QWidget* m_commandBody;
    QLabel* m_commandText;
    VTCopyButton* m_copy;
    VTCountdown* m_countdown;
    VTText* m_connectedText;
    QWidget* m_connected;
    VTPendingLabel* m_waiting;
    VTButton* m_close;
    VTButton* m_done;
    QString m_shownExpiry;
};

} // namespace veltrune
