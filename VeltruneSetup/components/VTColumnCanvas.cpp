/*
 * Holds one child column and sizes it: the width is capped by columnWidth, and the height comes
 * from the column's layout at that capped width. Size hints and resizes share that rule, so a
 * scroll area scrolls exactly as far as the column is drawn.
 */
#include "VeltruneSetup/components/VTColumnCanvas.h"

#include <QLayout>
#include <QResizeEvent>

namespace veltrune {

VTColumnCanvas::VTColumnCanvas(QWidget* column, int maxColumnWidth, Qt::Alignment alignment, QWidget* parent)
    : QWidget(parent), m_column(column), m_maxColumnWidth(maxColumnWidth), m_alignment(alignment) {
    column->setParent(this);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

int VTColumnCanvas::heightForWidth(int width) const {
    return m_column->layout()->totalHeightForWidth(columnWidth(width));
}

QSize VTColumnCanvas::sizeHint() const {
    const int width = columnWidth(m_column->layout()->totalSizeHint().width());
    return QSize(width, heightForWidth(width));
}

QSize VTColumnCanvas::minimumSizeHint() const {
    return QSize(m_column->layout()->totalMinimumSize().width(), 0);
}

void VTColumnCanvas::resizeEvent(QResizeEvent* event) {
    const int width = columnWidth(event->size().width());
    // Example: 1000 wide, a 600 cap, centred: x = (1000 − 600) / 2 = 200. Any other alignment
    // keeps x at 0.
    const int x = (m_alignment & Qt::AlignHCenter) ? (event->size().width() - width) / 2 : 0;
    m_column->setGeometry(x, 0, width, qMax(event->size().height(), heightForWidth(event->size().width())));
    QWidget::resizeEvent(event);
}

} // namespace veltrune
