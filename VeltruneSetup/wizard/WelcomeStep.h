#pragma once

#include <QWidget>

namespace veltrune {

class SetupStore;
class VTErrorSlot;
class WizardScaffold;

// The wizard's first screen: what the product does, a warning while the hosted service cannot
// be reached (its fix refreshes), and the two ways on: create an account ("Get started", the
// default action) or sign in.
class WelcomeStep : public QWidget {
    Q_OBJECT
public:
    explicit WelcomeStep(SetupStore& store, QWidget* parent = nullptr);

private:
    void sync();

    SetupStore& m_store;
    WizardScaffold* m_scaffold;
    VTErrorSlot* m_error;
};

} // namespace veltrune
