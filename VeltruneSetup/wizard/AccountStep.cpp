/*
 * Shows one screen for the store's current account stage inside an IdentityHolder, and re-decides
 * which screen that is on every store change. sync names the stage with stageIdentity and gives
 * the holder makeScreen as a factory; makeScreen builds the matching view from the stage's
 * payload. When the identity is unchanged, sync instead pushes the new payload (a challenge or an
 * address) into the view already shown.
 */
#include "VeltruneSetup/wizard/AccountStep.h"

#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/wizard/AccountFormView.h"
#include "VeltruneSetup/wizard/ConfirmEmailView.h"
#include "VeltruneSetup/wizard/PasskeyOfferView.h"
#include "VeltruneSetup/wizard/SecondFactorView.h"
#include "VeltruneSetup/wizard/WizardStepStage.h"

#include "hosted/store/SetupStore.h"

#include <QVBoxLayout>

namespace veltrune {

AccountStep::AccountStep(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store), m_holder(new IdentityHolder) {
    setObjectName(QStringLiteral("accountStep"));
    m_holder->setObjectName(QStringLiteral("stageHolder"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_holder);
    // The connection is made before the first sync, so the first screen exists from construction
    // on and every later change is seen.
    connect(&m_store, &SetupStore::changed, this, &AccountStep::sync);
    sync();
}

QWidget* AccountStep::currentScreen() const {
    return m_holder->current();
}

// Only the case counts, so two second-factor stages with different challenges share the identity
// "secondFactor"; any stage not matched here, the form included, falls back to "form".
QString AccountStep::stageIdentity(const AccountStage& stage) {
    if (stage.is<AccountStage::ConfirmEmail>())
        return QStringLiteral("confirmEmail");
    if (stage.is<AccountStage::SecondFactor>())
        return QStringLiteral("secondFactor");
    if (stage.is<AccountStage::PasskeyOffer>())
        return QStringLiteral("passkeyOffer");
    return QStringLiteral("form");
}

QWidget* AccountStep::makeScreen() {
    const AccountStage& stage = m_store.accountStage();
    if (const auto* confirm = stage.as<AccountStage::ConfirmEmail>()) {
        return new ConfirmEmailView(m_store, confirm->email);
    }
    if (const auto* second = stage.as<AccountStage::SecondFactor>()) {
        return new SecondFactorView(m_store, second->challenge);
    }
    if (stage.is<AccountStage::PasskeyOffer>()) {
        return new PasskeyOfferView(m_store);
    }
    return new AccountFormView(m_store);
}

void AccountStep::sync() {
    const AccountStage& stage = m_store.accountStage();
    // The factory runs only when hold needs it. A true result means a new screen went up: it gets
    // the appearing-step focus and needs no payload update.
    if (m_holder->hold(stageIdentity(stage), [this] { return makeScreen(); })) {
        WizardStepStage::focusAppearingStep(m_holder->current());
        return;
    }
    // The same stage with a new payload: the screen updates in place, keeping what was typed.
    if (const auto* second = stage.as<AccountStage::SecondFactor>()) {
        // qobject_cast returns null when the held widget is of another type, and the update is
        // then skipped.
        if (auto* screen = qobject_cast<SecondFactorView*>(m_holder->current())) {
            screen->setChallenge(second->challenge);
        }
    } else if (const auto* confirm = stage.as<AccountStage::ConfirmEmail>()) {
        if (auto* screen = qobject_cast<ConfirmEmailView*>(m_holder->current())) {
            screen->setEmail(confirm->email);
        }
    }
}

} // namespace veltrune
