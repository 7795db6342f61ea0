#include "VeltruneSetup/components/AtmosphereBackground.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"

#include <QPainter>
#include <QRadialGradient>

namespace veltrune {

namespace {

// A circle of `diameter` blurred over `blur`: full strength inside the circle less the blur,
// fading to nothing at the circle plus the blur.
void drawGlow(QPainter& painter, QPointF centre, qreal diameter, qreal blur, QColor color) {
    const qreal radius = diameter / 2.0;
    const qreal outer = radius + blur;
    QRadialGradient gradient(centre, outer);
    QColor clear = color;
    clear.setAlpha(0);
    const qreal solid = qMax<qreal>(0, (radius - blur) / outer);
    gradient.setColorAt(0, color);
    gradient.setColorAt(solid, color);
    QColor half = color;
    half.setAlphaF(color.alphaF() * 0.5f);
    gradient.setColorAt(radius / outer, half);
    gradient.setColorAt(1, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, outer, outer);
}

} // namespace

AtmosphereBackground::AtmosphereBackground(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hideFromAccessibility(this);
}

void AtmosphereBackground::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), AppTheme::background().resolved());
    const bool dark = UiEnv::current().isDark();
    const QPointF centre(width() / 2.0, height() / 2.0);
    drawGlow(painter, centre + QPointF(-180, -160), 420, 90, AppTheme::accent().resolved(dark ? 0.18 : 0.12));
    drawGlow(painter, centre + QPointF(220, 80), 280, 70, AppTheme::accentSoft().resolved(dark ? 0.08 : 0.10));
}

} // namespace veltrune
