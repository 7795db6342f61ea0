#pragma once

#include <QWidget>

namespace veltrune {

class SetupStore;
class VTErrorSlot;
class WizardPrimaryButton;

// After a new account is signed in: the offer to add a passkey ("Create passkey", the default
// action) or to skip it ("Not now"). Keeps nothing of its own.
class PasskeyOfferView : public QWidget {
    Q_OBJECT
public:
    explicit PasskeyOfferView(SetupStore& store, QWidget* parent = nullptr);

private:
    void sync();

    SetupStore& m_store;
    VTErrorSlot* m_error;
    WizardPrimaryButton* m_create;
};

} // namespace veltrune
