/*
 * Paints a fixed 44×44 brand tile. It draws a faint accent rounded square, then a soft shadow for
 * the inner tile. It then draws either the app icon clipped to the inner shape, or an accent
 * gradient with a white symbol. The icon resource is looked up anew on each paint and on each
 * showsAppIcon() call.
 */
#include "VeltruneSetup/components/BrandMark.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTSymbol.h"

#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace veltrune {

BrandMark::BrandMark(QWidget* parent) : QWidget(parent) {
    hideFromAccessibility(this);
    // A fixed size equal to sizeHint, so layouts never stretch the tile.
    setFixedSize(44, 44);
}

QString BrandMark::appIconResource() {
    return QStringLiteral(":/veltrune/AppIcon.png");
}

bool BrandMark::showsAppIcon() const {
    return QFile::exists(appIconResource());
}

QSize BrandMark::sizeHint() const {
    return QSize(44, 44);
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF tile(0, 0, 44, 44);
    painter.fillPath(continuousRoundedRect(tile, 11), AppTheme::accent().resolved(0.14));

    // The inner tile is inset 5 points on every side, with a smaller corner radius than the outer
    // tile.
    const QRectF inner(5, 5, 34, 34);
    const QPainterPath innerShape = continuousRoundedRect(inner, 9);
    // The shadow is drawn before both branches, so it sits under the icon as well as under the
    // gradient.
    drawSoftShadow(painter, innerShape, AppTheme::accent().resolved(0.32), 8, QPointF(0, 4));

    const QPixmap icon(appIconResource());
    if (!icon.isNull()) {
        painter.save();
        painter.setClipPath(innerShape);
        // The whole pixmap is scaled into the 34×34 inner rect whatever its own size, and the clip
        // rounds its corners.
        painter.drawPixmap(inner, icon, QRectF(icon.rect()));
        painter.restore();
        return;
    }
    QLinearGradient gradient(inner.topLeft(), inner.bottomRight());
    gradient.setColorAt(0, AppTheme::accent().resolved());
    gradient.setColorAt(1, AppTheme::accentDeep().resolved());
    painter.fillPath(innerShape, gradient);
    // The symbol at 15 points, semibold.
    const qreal glyph = 17;
    // A 17×17 square centred on the inner tile.
    VTSymbol::paint(painter, QRectF(inner.center().x() - glyph / 2, inner.center().y() - glyph / 2, glyph, glyph),
                    QStringLiteral("qrcode.viewfinder"), Qt::white, FontWeight::semibold);
}

} // namespace veltrune
