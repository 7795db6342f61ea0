#pragma once

#include "VeltruneSetup/components/VTButton.h"

#include <QKeySequence>
#include <QList>

namespace veltrune {

class SetupStore;

// The "Back" button of a step's footer: shown (and its shortcuts live) only while the store has a
// step before the current one (SetupFlow::previous); pressing it, Ctrl+[ or Alt+Left calls
// store.back(). Hidden, it takes no space and its shortcuts do nothing.
class WizardBackButton : public VTButton {
    Q_OBJECT
public:
    explicit WizardBackButton(SetupStore& store, QWidget* parent = nullptr);

    // Ctrl+[ and Alt+Left.
    static QList<QKeySequence> shortcuts();

private:
    void sync();
    void goBack();

    SetupStore& m_store;
};

} // namespace veltrune
