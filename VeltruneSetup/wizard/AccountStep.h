#pragma once

#include <QWidget>

namespace veltrune {

struct AccountStage;
class IdentityHolder;
class SetupStore;

// The account step: one screen per account stage of the store (the form, the e-mail
// confirmation, the second factor, the passkey offer). A change to another stage makes the new
// screen afresh; a new payload of the same stage (a second challenge, another address) updates
// the screen in place, keeping what was typed.
class AccountStep : public QWidget {
    Q_OBJECT
public:
    explicit AccountStep(SetupStore& store, QWidget* parent = nullptr);

    IdentityHolder* stageHolder() const { return m_holder; }
    QWidget* currentScreen() const;

    // The identity of a stage: its case, without the payload.
    static QString stageIdentity(const AccountStage& stage);

private:
    void sync();
    QWidget* makeScreen();

    SetupStore& m_store;
    IdentityHolder* m_holder;
};

} // namespace veltrune
