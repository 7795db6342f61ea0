#pragma once

#include <QWidget>

namespace veltrune {

class SetupStore;
class VTButton;
class WizardPrimaryButton;
class WizardScaffold;

// The wizard's providers screen: the connection problem card over the shared providers panel,
// and "Check again", which asks the hosted service to look at every installation once more. The
// step never blocks on providers: with none ready the primary button says "Continue anyway".
class ProvidersStep : public QWidget {
    Q_OBJECT
public:
    explicit ProvidersStep(SetupStore& store, QWidget* parent = nullptr);

    VTButton* checkAgainButton() const { return m_checkAgain; }
    WizardPrimaryButton* primaryButton() const { return m_next; }

private:
    void sync();

    SetupStore& m_store;
    WizardScaffold* m_scaffold;
    VTButton* m_checkAgain;
    WizardPrimaryButton* m_next;
};

} // namespace veltrune
