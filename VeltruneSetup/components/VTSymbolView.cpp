/*
 * Shows one VTSymbol in a fixed square, its side rounded up to whole pixels, and hidden from
 * accessibility. The colour is a theme colour resolved at each paint, so a theme change shows on
 * the next repaint. The setters only schedule a repaint because the size never changes.
 */
#include "VeltruneSetup/components/VTSymbolView.h"

#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTSymbol.h"

#include <QPainter>

#include <cmath>

namespace veltrune {

VTSymbolView::VTSymbolView(const QString& symbol, qreal size, const ThemeColor& color, FontWeight weight, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(color), m_weight(weight) {
    hideFromAccessibility(this);
    const int side = int(std::ceil(size));
    setFixedSize(side, side);
}

void VTSymbolView::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void VTSymbolView::setColor(const ThemeColor& color) {
    m_color = color;
    update();
}

QSize VTSymbolView::sizeHint() const {
    const int side = int(std::ceil(m_size));
    return QSize(side, side);
}

void VTSymbolView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The symbol fills the whole widget; a size of 13.5 gives a 14-pixel square, and the symbol is
    // drawn 14 across.
    VTSymbol::paint(painter, QRectF(rect()), m_symbol, m_color.resolved(), m_weight);
}

} // namespace veltrune
