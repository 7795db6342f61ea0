#include "VeltruneSetup/components/AtmosphereBackground.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>

namespace veltrune {

namespace {

// A circle of `diameter` blurred with a Gaussian of `blur` / 2 standard deviation: along a radius
// its strength follows the blurred edge of a disc, full inside, half at the circle's own edge, and
// reaching nothing smoothly (no step, no kink) where the blur ends, at the circle plus 1.5 × `blur`.
void drawGlow(QPainter& painter, QPointF centre, qreal diameter, qreal blur, QColor color) {
    const qreal radius = diameter / 2.0;
    const qreal outer = radius + 1.5 * blur;
    QRadialGradient gradient(centre, outer);
    constexpr int stops = 48;
    for (int i = 0; i <= stops; ++i) {
        const qreal distance = outer * i / stops;
        QColor stop = color;
        stop.setAlphaF(float(color.alphaF() * AtmosphereBackground::glowStrength(distance, radius, blur)));
        gradient.setColorAt(qreal(i) / stops, stop);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    // The gradient has reached nothing at the circle's edge, so the edge needs no smoothing:
    // filled without it, the glows cost a fraction of the time, most of the window's first frame.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawEllipse(centre, outer, outer);
}

} // namespace

qreal AtmosphereBackground::glowStrength(qreal distance, qreal radius, qreal blur) {
    if (!(blur > 0)) return distance <= radius ? 1.0 : 0.0;
    const qreal sigma = blur / 2.0;
    const qreal end = radius + 3.0 * sigma;
    if (distance >= end) return 0.0;
    // The edge of a disc under a Gaussian blur...
    const qreal edge = 0.5 * std::erfc((distance - radius) / (sigma * std::sqrt(2.0)));
    // ...brought to exactly nothing over its last standard deviation, with a flat end.
    const qreal start = end - sigma;
    if (distance <= start) return edge;
    const qreal t = (distance - start) / sigma;
    return edge * (1.0 - t * t * (3.0 - 2.0 * t));
}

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
