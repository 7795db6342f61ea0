/*
 * Stateless painting helpers. Two functions build paths (continuous-corner rectangles and
 * capsules). strokeInside strokes those paths inset by half the line width. drawSoftShadow fills a
 * shape into an offscreen image, box-blurs it three times and draws the result. visualRect mirrors
 * a rectangle across a widget's width for right-to-left layouts.
 */
#include "VeltruneSetup/components/VTPaint.h"

#include <QImage>
#include <QPainter>
#include <QWidget>

#include <array>
#include <functional>
#include <cmath>
#include <vector>

namespace veltrune {

namespace {

// The corner's extent along each edge, in multiples of the radius.
constexpr qreal extent = 1.52866483;

} // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (rect.isEmpty()) {
        return path;
    }
    // The radius is capped so that two corners, each extent × r long, fit along the shorter side.
    // Example: a 30 × 20 rectangle allows at most 20 / 2 / 1.5287 ≈ 6.54.
    const qreal limit = qMin(rect.width(), rect.height()) / 2.0 / extent;
    const qreal r = qBound<qreal>(0.0, radius, limit);
    // Reached for a zero or negative radius, and the result is a plain rectangle.
    if (r <= 0) {
        path.addRect(rect);
        return path;
    }
    const qreal left = rect.left();
    const qreal right = rect.right();
    const qreal top = rect.top();
    const qreal bottom = rect.bottom();
    // Each corner is drawn in its own frame: `a` runs inwards along the edge the corner leaves,
    // `b` inwards along the edge it meets, both in multiples of the radius; walking clockwise.
    const std::array<std::function<QPointF(qreal, qreal)>, 4> corners{
        [&](qreal a, qreal b) { return QPointF(right - a * r, top + b * r); },
        [&](qreal a, qreal b) { return QPointF(right - b * r, bottom - a * r); },
        [&](qreal a, qreal b) { return QPointF(left + a * r, bottom - b * r); },
        [&](qreal a, qreal b) { return QPointF(left + b * r, top + a * r); },
    };
    // The path starts where the top-left corner ends. Each corner first draws the straight edge up
    // to its own start, and the last corner ends exactly at this point.
    path.moveTo(left + extent * r, top);
    for (const auto& at : corners) {
        path.lineTo(at(extent, 0));
        // Each corner is a cubic, a short line, a cubic, a short line and a cubic. Its point list
        // reads the same with a and b swapped, so every corner is symmetric about its diagonal.
        path.cubicTo(at(1.08849323, 0), at(0.86840689, 0), at(0.66993427, 0.06549600));
        path.lineTo(at(0.63149399, 0.07491100));
        path.cubicTo(at(0.37282392, 0.16905899), at(0.16906013, 0.37282401), at(0.07491176, 0.63149399));
        path.lineTo(at(0.06549600, 0.66993427));
        path.cubicTo(at(0, 0.86840689), at(0, 1.08849323), at(0, extent));
    }
    path.closeSubpath();
    return path;
}

QPainterPath capsulePath(const QRectF& rect) {
    QPainterPath path;
    // The ends have a radius of half the shorter side; a square gives a circle.
    const qreal r = qMin(rect.width(), rect.height()) / 2.0;
    path.addRoundedRect(rect, r, r);
    return path;
}

void drawSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
                    const QPointF& offset) {
    // Nothing is drawn for a fully transparent colour or an empty shape.
    if (color.alpha() == 0 || shape.isEmpty()) {
        return;
    }
    // Draw the shape into a small image, blur it with three box passes (close to a Gaussian),
    // and paint the result behind the caller's content.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // The image extends 1.5 radii beyond the shape on every side so that the blurred fringe is not
    // cut off. Example: radius 12 gives a margin of 18.
    const int margin = int(std::ceil(radius * 1.5));
    const QRectF bounds = shape.boundingRect().adjusted(-margin, -margin, margin, margin).translated(offset);
    // The image is sized in device pixels, so the shadow is blurred at full resolution on
    // high-density screens.
    const QSize pixels(int(std::ceil(bounds.width() * dpr)), int(std::ceil(bounds.height() * dpr)));
    if (pixels.isEmpty()) {
        return;
    }
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        // Maps the shape, moved by the offset, into the image, whose origin lies at bounds'
        // top-left corner.
        p.translate(-bounds.topLeft() + offset);
        p.fillPath(shape, color);
    }
    // Three passes of a box with this half-width approach a Gaussian spread over about the radius.
    // Example: radius 12 at a device pixel ratio of 2 gives a half-width of 8 and a window of 17.
    const int box = qMax(1, int(std::lround(radius * dpr / 3.0)));
    const int w = image.width();
    const int h = image.height();
    std::vector<quint32> line(size_t(qMax(w, h)));
    // Blurs one row or column in place with a running sum. The line is copied first because the
    // output overwrites pixels that later windows still need. Pixels beyond the ends count as
    // transparent zero, so edges fade out. Each of the four 8-bit channels is averaged on its own,
    // which is consistent with premultiplied alpha.
    auto blurLine = [&](quint32* start, int count, int stride) {
        for (int i = 0; i < count; ++i) line[size_t(i)] = start[i * stride];
        quint64 sums[4] = {0, 0, 0, 0};
        const int window = 2 * box + 1;
        auto channel = [](quint32 v, int c) { return quint64((v >> (c * 8)) & 0xFF); };
        for (int i = -box; i <= box; ++i) {
            const quint32 v = (i >= 0 && i < count) ? line[size_t(i)] : 0;
            for (int c = 0; c < 4; ++c) sums[c] += channel(v, c);
        }
        for (int i = 0; i < count; ++i) {
            quint32 out = 0;
            for (int c = 0; c < 4; ++c) out |= quint32(sums[c] / quint64(window)) << (c * 8);
            start[i * stride] = out;
            const int leaving = i - box;
            const int entering = i + box + 1;
            const quint32 lv = (leaving >= 0 && leaving < count) ? line[size_t(leaving)] : 0;
            const quint32 ev = (entering >= 0 && entering < count) ? line[size_t(entering)] : 0;
            for (int c = 0; c < 4; ++c) sums[c] = sums[c] + channel(ev, c) - channel(lv, c);
        }
    };
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) blurLine(reinterpret_cast<quint32*>(image.scanLine(y)), w, 1);
        auto* bits = reinterpret_cast<quint32*>(image.bits());
        // The column passes step by a whole scan line, counted in 32-bit pixels.
        const int stride = int(image.bytesPerLine() / 4);
        for (int x = 0; x < w; ++x) blurLine(bits + x, h, stride);
    }
    // Marking the image with the ratio makes drawImage draw it at its logical size.
    image.setDevicePixelRatio(dpr);
    painter.drawImage(bounds.topLeft(), image);
}

void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width,
                  bool capsule) {
    if (width <= 0 || color.alpha() == 0) {
        return;
    }
    // A pen is centred on its path, so insetting by half the width keeps the outer edge of the
    // line on rect. The radius shrinks by the same half so the outer curve stays where an
    // unstroked shape's corner would be. Example: width 1, radius 14 gives an inner radius of
    // 13.5.
    const qreal half = width / 2.0;
    const QRectF inner = rect.adjusted(half, half, -half, -half);
    const QPainterPath shape = capsule ? capsulePath(inner) : continuousRoundedRect(inner, qMax<qreal>(0, radius - half));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
    painter.restore();
}

QRectF visualRect(const QWidget* widget, const QRectF& rect) {
    if (widget->layoutDirection() != Qt::RightToLeft) return rect;
    // Mirrors the rectangle across the widget's width. Example: in a 100-wide widget, x 10 with
    // width 20 becomes x 70.
    return QRectF(widget->width() - rect.right(), rect.y(), rect.width(), rect.height());
}

QRect visualRect(const QWidget* widget, const QRect& rect) {
    if (widget->layoutDirection() != Qt::RightToLeft) return rect;
    // QRect::right() is one less than x + width, so the integer form computes the mirrored edge
    // from x + width directly.
    return QRect(widget->width() - rect.x() - rect.width(), rect.y(), rect.width(), rect.height());
}

} // namespace veltrune
