#include "VeltruneSetup/components/VTFieldFrame.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTPaint.h"

#include <QPainter>

namespace veltrune {

void VTFieldFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    painter.fillPath(continuousRoundedRect(bounds, cornerRadius), AppTheme::fieldBackground().resolved());
    strokeInside(painter, bounds, cornerRadius, AppTheme::separator().resolved(), 1);
}

} // namespace veltrune
