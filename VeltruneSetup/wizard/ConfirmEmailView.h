#pragma once

#include "VeltruneSetup/components/ViewTasks.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

#include <optional>

namespace veltrune {

class SetupStore;
class VTButton;
class VTCard;
class VTField;
class VTText;
class WizardDisclosureButton;
class VTErrorSlot;
class WizardScaffold;

// Waiting for the new account's address to be confirmed: where the link went, whether the store
// has seen the confirmation, and the ways round a missing e-mail (open the mail app, resend after
// the cooldown, change the address, paste the link). Re-checks each time the app becomes active.
// Keeps only the pasted link and whether "Having trouble?" is open.
class ConfirmEmailView : public QWidget {
    Q_OBJECT
public:
    ConfirmEmailView(SetupStore& store, QString email, QWidget* parent = nullptr);
    ~ConfirmEmailView() override;

    const QString& email() const { return m_email; }
    void setEmail(QString email);

    VTButton* resendButton() const { return m_resend; }
    VTButton* openMailButton() const { return m_openMail; }
    VTField* linkField() const { return m_link; }
    WizardDisclosureButton* troubleButton() const { return m_trouble; }

private:
    void sync();
    void syncResend();
    void tick();
    void confirmLink();
    static QCoro::Task<void> confirmLinkThenClear(QPointer<ConfirmEmailView> self, SetupStore* store,
                                                  QString link);
    static QCoro::Task<void> checkConfirmation(SetupStore* store);
    static QCoro::Task<void> findMailApp(QPointer<ConfirmEmailView> self);

    SetupStore& m_store;
    QString m_email;
    std::optional<QString> m_mailHandler;
    WizardScaffold* m_scaffold;
    VTCard* m_status;
    QWidget* m_waiting;
    QWidget* m_confirmed;
    VTButton* m_openMail;
    VTButton* m_resend;
    WizardDisclosureButton* m_trouble;
    QWidget* m_troubleContent;
    VTField* m_link;
    VTButton* m_confirmLinkButton;
    VTErrorSlot* m_error;
    ViewTasks m_tasks;
};

} // namespace veltrune
