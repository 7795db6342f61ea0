#pragma once

#include <QWidget>

namespace veltrune {

class SetupStore;
class WizardScaffold;

// The wizard's folders screen: the connection problem card over the shared folders panel.
// Continuing never needs a folder; the subtitle says so until the first one is approved.
class FoldersStep : public QWidget {
    Q_OBJECT
public:
    explicit FoldersStep(SetupStore& store, QWidget* parent = nullptr);

    WizardScaffold* scaffold() const { return m_scaffold; }

private:
    void sync();

    SetupStore& m_store;
    WizardScaffold* m_scaffold;
};

} // namespace veltrune
