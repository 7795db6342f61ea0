/*
 * Stacks content in a vertical layout whose margins are the padding rounded to whole pixels, and
 * paints a rounded surface with a fixed radius of 14 behind it.
 */
#include "VeltruneSetup/components/VTCard.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTPaint.h"

#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace veltrune {

VTCard::VTCard(qreal padding, QWidget* parent) : QWidget(parent), m_padding(padding), m_layout(new QVBoxLayout(this)) {
    // std::lround rounds halves away from zero, so a padding of 16.5 gives 17-pixel margins.
    const int margin = int(std::lround(padding));
    m_layout->setContentsMargins(margin, margin, margin, margin);
    m_layout->setSpacing(0);
    m_layout->setAlignment(Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void VTCard::addWidget(QWidget* widget) {
    // Widgets are added leading-aligned; expanding ones then lose that alignment, so the layout
    // stretches them to the full width.
    m_layout->addWidget(widget, 0, Qt::AlignLeft);
    // Rows and other wide content take the full width; narrower content keeps its own.
    if (widget->sizePolicy().horizontalPolicy() & QSizePolicy::ExpandFlag) {
        m_layout->setAlignment(widget, Qt::Alignment());
    }
}

void VTCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    // The radius stays 14 whatever the padding.
    painter.fillPath(continuousRoundedRect(bounds, 14), AppTheme::surface().resolved());
    strokeInside(painter, bounds, 14, AppTheme::separator().resolved(), 1);
}

} // namespace veltrune
