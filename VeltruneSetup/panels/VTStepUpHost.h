#pragma once

#include <QObject>
#include <QPointer>
#include <QUuid>

class QDialog;
class QWidget;

namespace veltrune {

class SetupStore;
class VTStepUpSheet;

// Lets a window or a sheet present "Confirm it's you" for the store's pending step-up request.
// Attached to the widget it serves (and owned by it), the host registers with the store while
// that widget is on screen (minimising is not leaving) and unregisters when it is hidden or
// destroyed. Only the host registered last presents: it opens the sheet as a window-modal dialog
// over its widget, updates it in place while the same request is pending, and gives a new request
// (or the same one arriving anew) a fresh sheet. The dialog closes without cancelling when the
// store clears the prompt or another host takes over; Escape or closing the dialog cancels the
// request, but only while this host still presents it. Once the dialog closes, the focus goes back
// to the control that had it in the host's window when the dialog opened (the opener), once that
// can take it.
class VTStepUpHost : public QObject {
    Q_OBJECT
public:
    VTStepUpHost(SetupStore& store, QWidget* hostWidget);
    ~VTStepUpHost() override;

    // This host's identity in the store's host list.
    QUuid id() const { return m_id; }
    bool isRegistered() const { return m_registered; }
    // The open sheet and its dialog; null while this host presents nothing.
    QDialog* dialog() const { return m_dialog; }
    VTStepUpSheet* sheet() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRegistered(bool registered);
    void sync();
    // Closes the open dialog; with `giveFocusBack`, the opener gets the focus back.
    void closeDialog(bool giveFocusBack = true);
    void dismissed(QDialog* dialog);

    SetupStore& m_store;
    QPointer<QWidget> m_hostWidget;
    QUuid m_id;
    bool m_registered = false;
    QPointer<QDialog> m_dialog;
    QPointer<VTStepUpSheet> m_sheet;
    QPointer<QWidget> m_opener;
    QUuid m_promptId;
};

} // namespace veltrune
