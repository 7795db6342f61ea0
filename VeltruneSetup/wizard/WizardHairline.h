#pragma once

#include <QWidget>

namespace veltrune {

// A 1-point rule in the separator colour: horizontal (full width) or vertical (full height).
class WizardHairline : public QWidget {
    Q_OBJECT
public:
    explicit WizardHairline(Qt::Orientation orientation, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Qt::Orientation m_orientation;
};

} // namespace veltrune
