#pragma once

#include <QWidget>

#include <array>

namespace veltrune {

class SetupStore;
class VTText;
class WizardRailRow;

// The wizard's left rail: the brand header, the eight steps with their state (a click on a
// reachable step asks the store to visit it), the note that the window may be closed once this
// Mac is set up, and the app's version line. Draws the store's state and keeps none of its own.
class WizardRail : public QWidget {
    Q_OBJECT
public:
    explicit WizardRail(SetupStore& store, QWidget* parent = nullptr);

    const std::array<WizardRailRow*, 8>& rows() const { return m_rows; }
    QWidget* safeToCloseNote() const { return m_note; }
    VTText* versionText() const { return m_version; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void sync();

    SetupStore& m_store;
    std::array<WizardRailRow*, 8> m_rows{};
    QWidget* m_note;
    VTText* m_version;
};

} // namespace veltrune
