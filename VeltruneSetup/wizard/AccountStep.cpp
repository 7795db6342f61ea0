#include "VeltruneSetup/wizard/AccountStep.h"

#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/wizard/AccountFormView.h"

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
    connect(&m_store, &SetupStore::changed, this, &AccountStep::sync);
    sync();
}

QWidget* AccountStep::currentScreen() const {
    return m_holder->current();
}

QString AccountStep::stageIdentity(const AccountStage& stage) {
    if (stage.is<AccountStage::ConfirmEmail>()) return QStringLiteral("confirmEmail");
    if (stage.is<AccountStage::SecondFactor>()) return QStringLiteral("secondFactor");
    if (stage.is<AccountStage::PasskeyOffer>()) return QStringLiteral("passkeyOffer");
    return QStringLiteral("form");
}

QWidget* AccountStep::makeScreen() {
    return new AccountFormView(m_store);
}

void AccountStep::sync() {
    m_holder->hold(stageIdentity(m_store.accountStage()), [this] { return makeScreen(); });
}

} // namespace veltrune
