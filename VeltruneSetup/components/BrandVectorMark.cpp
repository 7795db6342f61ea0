/*
 * Draws small vector marks for providers. markFor folds provider IDs onto marks, with two pairs of
 * IDs each sharing one mark. background gives each mark its tile colour, and paint fills the rect
 * with that colour and dispatches to the painter for the mark. starburstRays, sparklePath and
 * metaLoopPath build paths in the caller's rect, so those marks scale with it; the petal, orbit
 * and text marks use fixed point sizes suited to a small tile. paint saves and restores the
 * painter, so pens, brushes and render hints do not leak to the caller.
 */
#include "VeltruneSetup/components/BrandVectorMark.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/VTPaint.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>

#include <cmath>

namespace veltrune::BrandVectorMark {

namespace {

QColor hex(const char* text) {
    return colorFromHex(QString::fromLatin1(text));
}

QPen strokePen(const QBrush& brush, qreal width, Qt::PenCapStyle cap) {
    // Miter joins with a limit of 10 keep the corners of stroked paths sharp.
    QPen pen(brush, width, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    return pen;
}

// A font of `points` size and weight; the rounded and monospaced designs fall back to the
// closest face the system has.
QFont markFont(qreal points, QFont::Weight weight, bool monospaced) {
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : vtFixedFont(points);
    // The pixel size is `points` rounded, never below 1, so a size of 0.4 still draws 1 pixel
    // high.
    font.setPixelSize(qMax(1, qRound(points)));
    font.setWeight(weight);
    // Without hinting, the glyphs are not snapped to the pixel grid and keep their designed shape
    // at these small sizes.
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void drawCentredText(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font, const QColor& color) {
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, text);
}

void paintCursor(QPainter& painter, const QRectF& r) {
    // The coordinates are fractions of the rect, so the seven-point arrow scales with it and
    // closes back at its tip.
    const auto at = [&](qreal x, qreal y) { return QPointF(r.left() + x * r.width(), r.top() + y * r.height()); };
    QPainterPath arrow;
    arrow.moveTo(at(0.34, 0.20));
    arrow.lineTo(at(0.70, 0.50));
    arrow.lineTo(at(0.51, 0.53));
    arrow.lineTo(at(0.60, 0.76));
    arrow.lineTo(at(0.51, 0.80));
    arrow.lineTo(at(0.42, 0.57));
    arrow.lineTo(at(0.30, 0.66));
    arrow.closeSubpath();
    painter.fillPath(arrow, Qt::white);
}

void paintCodex(QPainter& painter, const QRectF& r) {
    painter.save();
    painter.translate(r.center());
    // Drawn around the rect's centre at 0.62 scale: a petal 11 points tall, centred 6.5 points up,
    // reaches 17.5 points out, which is about 10.9 points on screen.
    painter.scale(0.62, 0.62);
    painter.setPen(strokePen(Qt::black, 4.5, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    for (int i = 0; i < 6; ++i) {
        painter.save();
        // Six petals 60° apart, each rotated about the translated centre.
        painter.rotate(60.0 * i);
        // Moved 6.5 points up from the centre, then turned about it.
        painter.drawEllipse(QPointF(0, -6.5), 6.5, 11.0);
        painter.restore();
    }
    painter.restore();
}

void paintClaude(QPainter& painter, const QRectF& r) {
    painter.setPen(strokePen(hex("F5EFE3"), 2.4, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    // Inset 5 points on each side, then 12 rays from the centre out to the inscribed circle: a
    // 28×28 rect leaves 18×18 and rays 9 points long.
    painter.drawPath(starburstRays(r.adjusted(5, 5, -5, -5), 12));
}

void paintOpenCode(QPainter& painter, const QRectF& r) {
    drawCentredText(painter, r, QStringLiteral(">_"), markFont(11, QFont::ExtraBold, true), Qt::white);
    // A 14×2.5 bar centred 8 points below the centre, under the ">_" text.
    const QRectF bar(r.center().x() - 7, r.center().y() + 8 - 1.25, 14, 2.5);
    painter.fillPath(continuousRoundedRect(bar, 2), hex("6750A4"));
}

void paintGemini(QPainter& painter, const QRectF& r) {
    // A 3-point inset, with the gradient running along the diagonal from top left to bottom right.
    const QRectF inset = r.adjusted(3, 3, -3, -3);
    QLinearGradient gradient(inset.topLeft(), inset.bottomRight());
    gradient.setColorAt(0, hex("4C8DF6"));
    gradient.setColorAt(0.55, hex("9B72CB"));
    gradient.setColorAt(1, hex("D96570"));
    painter.fillPath(sparklePath(inset), gradient);
}

void paintAntigravity(QPainter& painter, const QRectF& r) {
    painter.save();
    painter.translate(r.center());
    painter.save();
    // Only the ring is tilted; the inner restore undoes the rotation, so the satellite at (8.5,
    // −4.5) is placed in untilted coordinates from the centre.
    painter.rotate(-24);
    painter.setPen(strokePen(Qt::white, 2.2, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(0, 0), 10.0, 4.5);
    painter.restore();
    const QPointF satellite(8.5, -4.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // A 2.25-radius white disc under a 1.75-radius coloured one leaves a 0.5-point white rim.
    painter.drawEllipse(satellite, 2.25, 2.25);
    painter.setBrush(hex("B79CFF"));
    painter.drawEllipse(satellite, 1.75, 1.75);
    painter.restore();
}

void paintZCode(QPainter& painter, const QRectF& r) {
    drawCentredText(painter, r, QStringLiteral("Z"), markFont(15, QFont::Black, false), hex("7FD4E8"));
}

void paintMuse(QPainter& painter, const QRectF& r) {
    const qreal side = qMin(r.width(), r.height());
    // The stroke width is 17% of the shorter side, and the area is inset by 0.9 of that width. A
    // stroke reaches half its width outside the path, so this keeps it inside the rect: a 28-point
    // side gives a width of 4.76 and an inset of about 4.28.
    const qreal width = 0.17 * side;
    const qreal inset = 0.9 * width;
    const QRectF area = r.adjusted(inset, inset, -inset, -inset);
    QLinearGradient gradient(area.topLeft(), area.bottomRight());
    gradient.setColorAt(0, hex("00A0FB"));
    gradient.setColorAt(1, hex("0064E0"));
    painter.setPen(strokePen(QBrush(gradient), width, Qt::RoundCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(metaLoopPath(area));
}

} // namespace

Mark markFor(ProviderID id) {
    // Paired provider IDs share a mark; the return after the switch only catches values outside
    // the enum, which get the same mark as the first case.
    switch (id) {
    case ProviderID::cursor: return Mark::cursor;
    case ProviderID::codex: return Mark::codex;
    case ProviderID::claude:
    case ProviderID::claudeDesktop: return Mark::claude;
    case ProviderID::gemini: return Mark::gemini;
    case ProviderID::opencode: return Mark::openCode;
    case ProviderID::antigravityCli:
    case ProviderID::antigravityIde: return Mark::antigravity;
    case ProviderID::zcode: return Mark::zCode;
    case ProviderID::museCli: return Mark::muse;
    }
    return Mark::cursor;
}

QColor background(Mark mark) {
    switch (mark) {
    case Mark::cursor: return QColor(Qt::black);
    case Mark::codex: return QColor(Qt::white);
    case Mark::claude: return hex("D97757");
    case Mark::openCode: return hex("14141A");
    case Mark::gemini: return hex("F1F4FA");
    case Mark::antigravity: return hex("241545");
    case Mark::zCode: return hex("0B1B33");
    case Mark::muse: return QColor(Qt::white);
    }
    return QColor(Qt::black);
}

void paint(QPainter& painter, Mark mark, const QRectF& rect) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The whole rect is filled first, and each mark painter draws on top with antialiasing.
    painter.fillRect(rect, background(mark));
    switch (mark) {
    case Mark::cursor: paintCursor(painter, rect); break;
    case Mark::codex: paintCodex(painter, rect); break;
    case Mark::claude: paintClaude(painter, rect); break;
    case Mark::openCode: paintOpenCode(painter, rect); break;
    case Mark::gemini: paintGemini(painter, rect); break;
    case Mark::antigravity: paintAntigravity(painter, rect); break;
    case Mark::zCode: paintZCode(painter, rect); break;
    case Mark::muse: paintMuse(painter, rect); break;
    }
    painter.restore();
}

QPainterPath starburstRays(const QRectF& rect, int points) {
    QPainterPath path;
    // A zero or negative count gives an empty path, so the angle step below never divides by zero.
    if (points <= 0) {
        return path;
    }
    const QPointF c = rect.center();
    const qreal r = qMin(rect.width(), rect.height()) / 2.0;
    for (int i = 0; i < points; ++i) {
        // The rays start pointing right and step clockwise on screen, since y grows downward; 12
        // rays are 30° apart.
        const qreal a = 2.0 * M_PI * i / points;
        // Each ray is its own subpath from the centre, so stroking gives separate lines meeting in
        // the middle.
        path.moveTo(c);
        path.lineTo(c + r * QPointF(std::cos(a), std::sin(a)));
    }
    return path;
}

QPainterPath sparklePath(const QRectF& rect) {
    const auto at = [&](qreal x, qreal y) { return QPointF(rect.left() + x * rect.width(), rect.top() + y * rect.height()); };
    const auto lerp = [](qreal a, qreal b, qreal t) { return a + (b - a) * t; };
    // Tips on the centre lines, waists on the diagonals, in drawing order (tip, waist, tip, ...).
    const QPointF points[8] = {{0.50, 0.06}, {0.56, 0.44}, {0.94, 0.50}, {0.56, 0.56},
                               {0.50, 0.94}, {0.44, 0.56}, {0.06, 0.50}, {0.44, 0.44}};
    QPainterPath path;
    // The points are in a unit square and are mapped into `rect` through `at`, so the shape
    // stretches with a non-square rect.
    path.moveTo(at(points[0].x(), points[0].y()));
    for (int i = 0; i < 8; ++i) {
        const QPointF from = points[i];
        const QPointF to = points[(i + 1) % 8];
        const bool fromTip = i % 2 == 0;
        const QPointF tip = fromTip ? from : to;
        const QPointF waist = fromTip ? to : from;
        // Near the tip the curve runs along the tip's centre line; near the waist it runs across
        // toward that line, so each side bows in toward the centre.
        const bool vertical = std::abs(tip.x() - 0.5) < 1e-9;
        // For the first segment, from tip (0.5, 0.06) to waist (0.56, 0.44), the control near the
        // tip is (0.5, 0.212) and the one near the waist is (0.545, 0.44).
        const QPointF nearTip = vertical ? QPointF(tip.x(), lerp(tip.y(), waist.y(), 0.4))
                                         : QPointF(lerp(tip.x(), waist.x(), 0.4), tip.y());
        const QPointF nearWaist = vertical ? QPointF(lerp(tip.x(), waist.x(), 0.75), waist.y())
                                           : QPointF(waist.x(), lerp(tip.y(), waist.y(), 0.75));
        // On segments that run from a waist to a tip, the control points swap, so c1 always lies
        // near the segment's start.
        const QPointF c1 = fromTip ? nearTip : nearWaist;
        const QPointF c2 = fromTip ? nearWaist : nearTip;
        path.cubicTo(at(c1.x(), c1.y()), at(c2.x(), c2.y()), at(to.x(), to.y()));
    }
    path.closeSubpath();
    return path;
}

QPainterPath metaLoopPath(const QRectF& rect) {
    const QPointF c = rect.center();
    // 0.34 of the shorter side sets the loop's horizontal half-width.
    const qreal a = 0.34 * qMin(rect.width(), rect.height());
    QPainterPath path;
    // Starts at the point for t = 0, so the 72 steps end back where they began.
    path.moveTo(c.x() + a, c.y());
    for (int i = 1; i <= 72; ++i) {
        const qreal t = 2.0 * M_PI * i / 72.0;
        const qreal s = std::sin(t);
        const qreal denominator = 1.0 + s * s;
        // A figure-eight in the form x = a·cos t / (1 + sin² t), y = a·sin t·cos t / (1 + sin² t),
        // with its height stretched by 1.25 and traced as 72 straight segments.
        path.lineTo(c.x() + a * std::cos(t) / denominator, c.y() + 1.25 * a * s * std::cos(t) / denominator);
    }
    path.closeSubpath();
    return path;
}

} // namespace veltrune::BrandVectorMark
