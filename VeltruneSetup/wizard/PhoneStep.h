#pragma once

#include <QWidget>

namespace veltrune {

class SetupStore;
class VTButton;
class WizardPrimaryButton;

// The wizard's phone screen: the connection problem card over the shared pairing panel (with the
// download offer). "Skip" is offered until a phone is connected, then "Continue" takes over;
// both go on to the last step. When the screen goes away, for whatever reason, the pairing code
// is hidden, so no code stays valid behind the wizard.
class PhoneStep : public QWidget {
    Q_OBJECT
public:
    explicit PhoneStep(SetupStore& store, QWidget* parent = nullptr);
    ~PhoneStep() override;

    VTButton* skipButton() const { return m_skip; }
    WizardPrimaryButton* continueButton() const { return m_next; }

private:
    void sync();

    SetupStore& m_store;
    VTButton* m_skip;
    WizardPrimaryButton* m_next;
};

} // namespace veltrune
