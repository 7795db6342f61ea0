#pragma once

#include "hosted/client/ErrorCopy.h"

#include <QWidget>

#include <optional>

namespace veltrune {

class IdentityHolder;
class SetupStore;
class VTText;
class WizardPrimaryButton;
class WizardScaffold;

// The wizard's "Connect this Mac" step: the progress of connecting this Mac (the store starts it
// when the step opens), the failure with "Try again", or the connected Mac (its name, which can
// be changed here, and its status; or the connection problem to mend) with what Veltrune does on
// this Mac. "Continue" goes on once this Mac is connected.
class ThisMacStep : public QWidget {
    Q_OBJECT
public:
    explicit ThisMacStep(SetupStore& store, QWidget* parent = nullptr);

    // The card the content shows now (pending, failure, connected or connection problem).
    QWidget* currentCard() const;

private:
    void sync();
    QWidget* makeCard();
    // "Try again": shares this Mac again after a rejected credential, else connects afresh.
    void retry();
    // What a retry led to, spoken as the focus lands: the connected card's title; nothing for
    // another failure (its card speaks for itself).
    QString outcomeText() const;

    SetupStore& m_store;
    WizardScaffold* m_scaffold;
    IdentityHolder* m_card;
    std::optional<ErrorCopy> m_failure;
    QWidget* m_privacyRow;
    QWidget* m_tipRow;
    VTText* m_footnote;
    WizardPrimaryButton* m_continueButton;
};

} // namespace veltrune
