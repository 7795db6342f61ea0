#pragma once

#include "VeltruneSetup/wizard/WizardRailPresenter.h"

#include <QAbstractButton>

namespace veltrune {

// One step of the rail: a 24-point marker (the position, or a checkmark once done), the step's
// title and, for the current step, a tinted rounded background. The whole row is the click
// target; it is disabled when current or not reachable. Spoken as "<title>, step N of 8" with
// the value "Current step", "Done" or "Not done".
class WizardRailRow : public QAbstractButton {
    Q_OBJECT
public:
    explicit WizardRailRow(SetupStep step, QWidget* parent = nullptr);

    // Takes the row's state from the rail's sync().
    void setRow(const RailRow& row);
    const RailRow& row() const { return m_row; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont titleFont() const;

    RailRow m_row;
};

} // namespace veltrune
