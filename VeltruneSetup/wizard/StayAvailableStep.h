#pragma once

#include <QPointer>
#include <QWidget>

namespace veltrune {

class AvailabilityPanel;
class SetupStore;
class VTKeepAwakeSheet;
class WizardScaffold;

// The wizard's "stay available" step: the connection problem card (with a failed enrollment),
// then how this Mac stays useful while the user is away (AvailabilityPanel), "Back" and
// "Continue". The keep-awake sheet the panel asks for belongs to the step: it opens over the
// step's window and, once closed however it closes, can be asked for again. A new step starts
// with it closed.
class StayAvailableStep : public QWidget {
    Q_OBJECT
public:
    explicit StayAvailableStep(SetupStore& store, QWidget* parent = nullptr);

    // Whether the keep-awake sheet is presented.
    bool showsKeepAwake() const { return m_showsKeepAwake; }
    VTKeepAwakeSheet* keepAwakeSheet() const;
    AvailabilityPanel* panel() const { return m_panel; }

private:
    void showKeepAwake();

    SetupStore& m_store;
    WizardScaffold* m_scaffold;
    AvailabilityPanel* m_panel;
    bool m_showsKeepAwake = false;
    QPointer<VTKeepAwakeSheet> m_sheet;
};

} // namespace veltrune
