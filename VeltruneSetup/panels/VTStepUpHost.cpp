/*
 * Shows the store's pending step-up prompt over one host widget. The constructor watches the
 * widget's own show and hide events to register and unregister this host's id with the store.
 * Every store change runs sync, which updates the open sheet in place, replaces it with a fresh
 * dialog, or closes it. closeDialog is the single teardown path: it clears the tracked pointers
 * first, so a late signal from an old dialog finds nothing to act on in dismissed.
 */
#include "VeltruneSetup/panels/VTStepUpHost.h"

#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/panels/SheetDialog.h"
#include "VeltruneSetup/panels/VTStepUpSheet.h"

#include "hosted/store/SetupStore.h"

#include <QEvent>
#include <QVBoxLayout>
#include <QWidget>

namespace veltrune {

VTStepUpHost::VTStepUpHost(SetupStore& store, QWidget* hostWidget)
    : QObject(hostWidget), m_store(store), m_hostWidget(hostWidget), m_id(QUuid::createUuid()) {
    setObjectName(QStringLiteral("stepUpHost"));
    hostWidget->installEventFilter(this);
    connect(&m_store, &SetupStore::changed, this, &VTStepUpHost::sync);
    // A widget already on screen sends no further Show event, so the filter would never register
    // it; registration happens here instead.
    if (hostWidget->isVisible()) {
        setRegistered(true);
    }
    // If a prompt is already pending and this host now presents it, the sheet opens at once rather
    // than on the next store change.
    sync();
}

VTStepUpHost::~VTStepUpHost() {
    setRegistered(false);
    // The window goes too: nothing to give the focus back to.
    closeDialog(false);
}

VTStepUpSheet* VTStepUpHost::sheet() const {
    return m_sheet;
}

// Only real showing and hiding count: a minimised window gets spontaneous events and stays the
// surface the person will come back to.
bool VTStepUpHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_hostWidget && !event->spontaneous()) {
        if (event->type() == QEvent::Show) {
            setRegistered(true);
        } else if (event->type() == QEvent::Hide) {
            setRegistered(false);
        }
    }
    return QObject::eventFilter(watched, event);
}

void VTStepUpHost::setRegistered(bool registered) {
    // Both the constructor and a Show event can register, so the store hears about each change
    // only once.
    if (registered == m_registered) {
        return;
    }
    m_registered = registered;
    if (registered) {
        m_store.registerStepUpHost(m_id);
    } else {
        m_store.unregisterStepUpHost(m_id);
    }
}

void VTStepUpHost::sync() {
    // A null host widget (the QPointer cleared on destruction) also closes the dialog, since there
    // is nothing left to open over.
    if (!m_store.presentsStepUp(m_id) || !m_hostWidget) {
        closeDialog();
        return;
    }
    const StepUpPrompt& prompt = *m_store.stepUp();
    // The same prompt id with a live dialog is updated in place, so typed text and focus survive
    // the update.
    if (m_dialog && m_sheet && m_promptId == prompt.id) {
        m_sheet->setPrompt(prompt);
        return;
    }
    closeDialog();
    // This is read before the new dialog takes the focus, so closeDialog can return focus to the
    // control the person was using.
    m_opener = m_hostWidget->window()->focusWidget();
    auto* dialog = new SheetDialog(m_hostWidget);
    dialog->setObjectName(QStringLiteral("stepUpDialog"));
    dialog->setWindowTitle(QStringLiteral("Confirm it's you"));
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    auto* sheet = new VTStepUpSheet(m_store, prompt);
    layout->addWidget(sheet);
    m_dialog = dialog;
    m_sheet = sheet;
    m_promptId = prompt.id;
    // The captured dialog lets dismissed tell this dialog's finish apart from that of one already
    // replaced.
    connect(dialog, &QDialog::finished, this, [this, dialog] { dismissed(dialog); });
    dialog->open();
}

// Closed by the store's state: nothing is cancelled.
void VTStepUpHost::closeDialog(bool giveFocusBack) {
    QDialog* dialog = m_dialog;
    m_dialog = nullptr;
    m_sheet = nullptr;
    m_promptId = QUuid();
    if (dialog) {
        // After the disconnect, no later signal from the closing dialog reaches dismissed or
        // cancels the request.
        dialog->disconnect(this);
        dialog->hide();
        // The deletion is deferred because this path can run inside the dialog's own finished
        // signal, through dismissed.
        dialog->deleteLater();
        if (giveFocusBack && m_opener) FocusKeeper::giveBack(m_opener);
    }
    m_opener = nullptr;
}

// Escape or the window's close button: the person declined, if the request is still this host's.
void VTStepUpHost::dismissed(QDialog* dialog) {
    if (dialog != m_dialog) {
        return;
    }
    closeDialog();
    // If another host took over or the store cleared the prompt, closing is not a decline, so
    // nothing is cancelled.
    if (m_store.presentsStepUp(m_id)) {
        m_store.cancelStepUp();
    }
}

} // namespace veltrune
