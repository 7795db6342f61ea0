/*
 * Builds the second-factor screen with the widgets for every factor created up front. sync then
 * shows or hides them from the presenter's offer, the store's busy and error state, and the local
 * recovery choice. The store's changed signal and the recovery field's text both trigger sync, and
 * the recovery link sets m_usesRecovery before rerunning it. Each factor submits through the store
 * by itself: the passkey button, the completed code field, and Confirm or Return in the recovery
 * field. Back asks the store to cancel the second factor.
 */
#include "VeltruneSetup/wizard/SecondFactorView.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCodeField.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/wizard/SecondFactorPresenter.h"
#include "VeltruneSetup/wizard/WizardScaffold.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace veltrune {

namespace {

// Returns a bare container and hands its vertical layout back through the reference. The caller
// fills the layout and adds the returned widget to the scaffold.
QWidget* section(QVBoxLayout*& layout) {
    auto* widget = new QWidget;
    layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return widget;
}

} // namespace

SecondFactorView::SecondFactorView(SetupStore& store, LoginSecondFactorChallenge challenge, QWidget* parent)
    : QWidget(parent), m_store(store), m_challenge(std::move(challenge)),
      m_scaffold(new WizardScaffold(QStringLiteral("Confirm it's you"),
                                    QStringLiteral("Your account asks for a second step when you sign in."))),
      m_error(new VTErrorSlot) {
    setObjectName(QStringLiteral("secondFactorView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scaffold);

    // 1. The passkey.
    m_passkeyButton = new VTButton(QStringLiteral("Use passkey"), VTButton::Style::borderedProminent,
                                   VTButton::ControlSize::large);
    m_passkeyButton->setObjectName(QStringLiteral("usePasskeyButton"));
    m_passkeyButton->setSymbol(QStringLiteral("person.badge.key"));
    m_passkeyButton->setMaximumWidth(320);
    // Visibility is this button's only gate. sync hides it unless the offer includes a passkey.
    connect(m_passkeyButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.secondFactorWithPasskey(), "second factor with a passkey"); });
    m_scaffold->addContent(m_passkeyButton);

    // 2. The authenticator's code.
    QVBoxLayout* codeLayout = nullptr;
    m_codeSection = section(codeLayout);
    m_codeSection->setObjectName(QStringLiteral("codeSection"));
    codeLayout->addWidget(new VTText(QStringLiteral("Enter the 6-digit code from your authenticator app"),
                                     TextStyle::headline));
    m_code = new VTCodeField(6, QStringLiteral("Authenticator code"),
                             [this](const QString& code) { codeCompleted(code); });
    m_code->setObjectName(QStringLiteral("authenticatorCodeField"));
    codeLayout->addWidget(m_code, 0, Qt::AlignLeft);
    m_scaffold->addContent(m_codeSection);

    // 3. The recovery code: the link that chooses it, then its entry.
    m_useRecoveryButton = new VTButton(QStringLiteral("Use a recovery code"), VTButton::Style::link);
    m_useRecoveryButton->setObjectName(QStringLiteral("useRecoveryButton"));
    connect(m_useRecoveryButton, &QAbstractButton::clicked, this, [this] {
        // sync must run before the focus call, so that the recovery section is already visible
        // when its field is asked to take focus.
        m_usesRecovery = true;
        sync();
        m_recovery->input()->setFocus(Qt::OtherFocusReason);
    });
    m_scaffold->addContent(m_useRecoveryButton);

    QVBoxLayout* recoveryLayout = nullptr;
    m_recoverySection = section(recoveryLayout);
    m_recoverySection->setObjectName(QStringLiteral("recoverySection"));
    recoveryLayout->addWidget(
        new VTText(QStringLiteral("Enter one of your recovery codes"), TextStyle::headline));
    auto* entry = new QHBoxLayout;
    entry->setContentsMargins(0, 0, 0, 0);
    entry->setSpacing(8);
    m_recovery = new VTField(QStringLiteral("Recovery code"), QStringLiteral("xxxx-xxxx"));
    m_recovery->setObjectName(QStringLiteral("recoveryField"));
    m_recovery->setMaximumWidth(240);
    {
        QFont mono = m_recovery->input()->font();
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        m_recovery->input()->setFont(mono);
    }
    // A recovery code is a secret: kept out of input-method history and prediction.
    m_recovery->input()->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText |
                                             Qt::ImhNoAutoUppercase);
    // Every keystroke reruns the whole sync, so Confirm's enabled state follows the length of the
    // normalised text.
    connect(m_recovery, &VTField::textChanged, this, &SecondFactorView::sync);
    // Return goes straight to submitRecovery. That is why submitRecovery repeats Confirm's checks
    // itself: the key is handled even while Confirm is disabled.
    WizardScaffold::submitOnReturn(m_recovery->input(), [this] { submitRecovery(); });
    entry->addWidget(m_recovery, 1, Qt::AlignBottom);
    m_confirmButton =
        new VTButton(QStringLiteral("Confirm"), VTButton::Style::bordered, VTButton::ControlSize::large);
    m_confirmButton->setObjectName(QStringLiteral("confirmRecoveryButton"));
    connect(m_confirmButton, &QAbstractButton::clicked, this, &SecondFactorView::submitRecovery);
    entry->addWidget(m_confirmButton, 0, Qt::AlignBottom);
    entry->addStretch(1);
    recoveryLayout->addLayout(entry);
    m_scaffold->addContent(m_recoverySection);

    // 4. "Checking…" while the store checks.
    m_pendingSlot = new QWidget;
    m_pendingSlot->setObjectName(QStringLiteral("pendingSlot"));
    auto* pendingLayout = new QVBoxLayout(m_pendingSlot);
    pendingLayout->setContentsMargins(0, 0, 0, 0);
    m_scaffold->addContent(m_pendingSlot);

    // 5. The account error, without a fix.
    m_scaffold->addContent(m_error);

    auto* back =
        new VTButton(QStringLiteral("Back"), VTButton::Style::bordered, VTButton::ControlSize::large);
    back->setObjectName(QStringLiteral("backButton"));
    back->setSymbol(QStringLiteral("chevron.left"));
    connect(back, &QAbstractButton::clicked, this, [this] { m_store.cancelSecondFactor(); });
    m_scaffold->addFooter(back);
    m_scaffold->addFooterStretch();

    connect(&m_store, &SetupStore::changed, this, &SecondFactorView::sync);
    sync();
}

void SecondFactorView::setChallenge(LoginSecondFactorChallenge challenge) {
    // An equal challenge changes nothing. A different one keeps m_usesRecovery and the typed text,
    // because only the offer is recomputed.
    if (challenge == m_challenge) {
        return;
    }
    m_challenge = std::move(challenge);
    sync();
}

void SecondFactorView::sync() {
    const bool busy = m_store.isBusy(StoreActivity::secondFactor);
    const SecondFactorOffer offer =
        secondFactorOffer(m_challenge, m_store.passkeysAvailable(), m_usesRecovery);
    m_passkeyButton->setVisible(offer.passkey);
    m_codeSection->setVisible(offer.authenticatorCode);
    m_code->setEnabled(!busy);
    m_useRecoveryButton->setVisible(offer.recoveryLink);
    m_recoverySection->setVisible(offer.recoveryEntry);
    // Confirm needs at least eight characters after normalising and no check in progress. For
    // example, "ab-cd ef" normalises to "AB-CDEF", which has seven characters, so Confirm stays
    // disabled.
    m_confirmButton->setEnabled(recoveryCodeSubmittable(normalizedRecovery(m_recovery->text())) && !busy);

    // The pending label is created on the first busy sync and deleted on the first idle one. At
    // most one label sits in the slot, and later busy syncs keep it.
    if (busy && !m_pending) {
        m_pending = new VTPendingLabel(QStringLiteral("Checking…"));
        m_pending->setObjectName(QStringLiteral("checkingLabel"));
        m_pendingSlot->layout()->addWidget(m_pending);
    } else if (!busy && m_pending) {
        delete m_pending;
        m_pending = nullptr;
    }
    m_pendingSlot->setVisible(busy);

    // This is set on every sync, so the slot follows the store's account error whichever factor
    // was used.
    m_error->setError(m_store.error(StoreArea::account));
}

void SecondFactorView::submitRecovery() {
    const QString code = normalizedRecovery(m_recovery->text());
    if (!recoveryCodeSubmittable(code)) {
        return;
    }
    // While a check runs the store would ignore the code: keep what was typed.
    if (m_store.isBusy(StoreActivity::secondFactor)) {
        return;
    }
    // Sent from Confirm (which the emptied field disables): the focus waits in the field, where
    // another code is typed if this one fails.
    if (m_confirmButton->hasFocus()) m_recovery->input()->setFocus(Qt::OtherFocusReason);
    // The field is emptied before the task is launched, so the submitted code does not stay in the
    // field while it is checked.
    m_recovery->setText(QString());
    launchTask(m_store.submitSecondFactor(StepUpProof::recoveryCode(code)),
               "second factor with a recovery code");
}

void SecondFactorView::codeCompleted(const QString& code) {
    // This is the same guard as on the recovery path: a code completed while a check runs is not
    // sent.
    if (m_store.isBusy(StoreActivity::secondFactor)) {
        return;
    }
    // The coroutine gets a guarded pointer to the view and a plain store pointer instead of this,
    // because the view can be destroyed while the submission is awaited.
    launchTask(submitCode(QPointer<SecondFactorView>(this), &m_store, code), "second factor with a code");
}

QCoro::Task<void> SecondFactorView::submitCode(QPointer<SecondFactorView> self, SetupStore* store,
                                               QString code) {
    // The store is guarded too, so after the await both the view and the store are checked before
    // either one is touched.
    QPointer<SetupStore> storeAlive(store);
    co_await store->submitSecondFactor(StepUpProof::totp(code));
    if (!self || !storeAlive) {
        co_return;
    }
    // Failure is judged from the store's account error after the await, not from the task's
    // result.
    if (storeAlive->error(StoreArea::account)) {
        // Blank boxes for the next attempt.
        self->m_code->setCode(QString());
    }
}

} // namespace veltrune
