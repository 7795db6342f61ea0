#pragma once

#include "hosted/records/LoginSecondFactorChallenge.h"

#include <QPointer>
#include <QWidget>

#include <QCoroTask>

namespace veltrune {

class SetupStore;
class VTButton;
class VTCodeField;
class VTField;
class VTPendingLabel;
class VTErrorSlot;
class WizardScaffold;

// The second step of a sign-in: the factors the challenge accepts (a passkey, the authenticator's
// six digits, a recovery code), each submitting by itself through the store. Keeps only what is
// being typed and whether the recovery entry was chosen; a new challenge for the same stage
// (setChallenge) keeps both.
class SecondFactorView : public QWidget {
    Q_OBJECT
public:
    SecondFactorView(SetupStore& store, LoginSecondFactorChallenge challenge, QWidget* parent = nullptr);

    const LoginSecondFactorChallenge& challenge() const { return m_challenge; }
    void setChallenge(LoginSecondFactorChallenge challenge);
    bool usesRecovery() const { return m_usesRecovery; }

    VTCodeField* codeField() const { return m_code; }
    VTField* recoveryField() const { return m_recovery; }

private:
    void sync();
    void submitRecovery();
    void codeCompleted(const QString& code);
    // Submits the six digits; blanks the boxes when the store reports a failure.
    static QCoro::Task<void> submitCode(QPointer<SecondFactorView> self, SetupStore* store, QString code);

    SetupStore& m_store;
    LoginSecondFactorChallenge m_challenge;
    bool m_usesRecovery = false;
    WizardScaffold* m_scaffold;
    VTButton* m_passkeyButton;
    QWidget* m_codeSection;
    VTCodeField* m_code;
    VTButton* m_useRecoveryButton;
    QWidget* m_recoverySection;
    VTField* m_recovery;
    VTButton* m_confirmButton;
    QWidget* m_pendingSlot;
    VTPendingLabel* m_pending = nullptr;
    VTErrorSlot* m_error;
};

} // namespace veltrune
