/*
 * Draws a one-point separator line. The constructor fixes the thin dimension at 1 and lets the
 * other one expand. paintEvent fills the whole rectangle with the separator colour, whatever
 * length the layout gives it.
 */
#include "VeltruneSetup/wizard/WizardHairline.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"

#include <QPainter>

namespace veltrune {

WizardHairline::WizardHairline(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), m_orientation(orientation) {
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    // A pure decoration, so screen readers skip it.
    hideFromAccessibility(this);
}

QSize WizardHairline::sizeHint() const {
    return QSize(1, 1);
}

void WizardHairline::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), AppTheme::separator().resolved());
}

} // namespace veltrune
