#pragma once

#include "hosted/store/AccountMode.h"

#include <QWidget>

#include <optional>

class QLabel;

namespace veltrune {

class SetupStore;
class VTButton;
class VTField;
class VTSpinner;
class ViewLifecycle;
class VTErrorSlot;
class WizardPrimaryButton;
class WizardScaffold;
class WizardSegmentedPicker;

// The account step's form: create an account or sign in, as the store's account mode says (the
// mode switch sets it). The name, e-mail and password fields are bound to the store's; the form
// keeps only its focus. Every action is the store's; so are readiness and errors.
class AccountFormView : public QWidget {
    Q_OBJECT
public:
    // The form's text fields, as focus identities.
    enum class Field { name, email, password };

    explicit AccountFormView(SetupStore& store, QWidget* parent = nullptr);

    VTField* field(Field which) const;
    QLabel* termsLabel() const { return m_terms; }
    WizardScaffold* scaffold() const { return m_scaffold; }

private:
    void sync();
    // The first field of the mode shown: the name to create an account, the e-mail to sign in.
    VTField* firstField() const;
    void submit();
    void openLink(const QUrl& url);

    SetupStore& m_store;
    std::optional<AccountMode> m_syncedMode;
    bool m_focusSet = false;
    WizardScaffold* m_scaffold;
    WizardSegmentedPicker* m_modePicker;
    VTButton* m_passkeyButton;
    VTSpinner* m_passkeySpinner;
    QWidget* m_orDivider;
    VTField* m_name;
    VTField* m_email;
    VTField* m_password;
    QWidget* m_pausedNotice;
    QLabel* m_terms;
    VTButton* m_forgotButton;
    VTErrorSlot* m_error;
    WizardPrimaryButton* m_primary;
    ViewLifecycle* m_lifecycle;
};

} // namespace veltrune
