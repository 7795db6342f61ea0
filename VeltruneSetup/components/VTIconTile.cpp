/*
 * Draws a fixed 28 by 28 tile: a rounded rectangle with corner radius 7, filled with tileColor,
 * with the symbol painted centred in glyphColor. Setting the symbol or the role repaints it.
 */
#include "VeltruneSetup/components/VTIconTile.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTSymbol.h"

#include <QPainter>

namespace veltrune {

VTIconTile::VTIconTile(const QString& symbol, VTRole role, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_role(role) {
    hideFromAccessibility(this);
    setFixedSize(28, 28);
}

void VTIconTile::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void VTIconTile::setRole(VTRole role) {
    m_role = role;
    update();
}

QColor VTIconTile::glyphColor() const {
    // The neutral role takes the muted colour rather than a role colour, and its tile takes the
    // tool-row background rather than a tint.
    return m_role == VTRole::neutral ? AppTheme::muted().resolved() : roleColor(m_role).resolved();
}

QColor VTIconTile::tileColor() const {
    return m_role == VTRole::neutral ? AppTheme::toolRowBackground().resolved() : tint(m_role);
}

QSize VTIconTile::sizeHint() const {
    return QSize(28, 28);
}

void VTIconTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(0, 0, 28, 28);
    painter.fillPath(continuousRoundedRect(bounds, 7), tileColor());
    // A 14-point medium symbol.
    const qreal glyph = 16;
    // A 16-point box leaves (28 - 16) / 2 = 6 points on each side, which centres it in the tile.
    VTSymbol::paint(painter, QRectF((28 - glyph) / 2, (28 - glyph) / 2, glyph, glyph), m_symbol, glyphColor(),
                    FontWeight::medium);
}

} // namespace veltrune
