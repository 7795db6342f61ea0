#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;
class QWidget;

namespace veltrune {

// A rounded rectangle with continuous (squircle) corners of `radius`: the curvature eases into
// the straight edges instead of meeting them at a kink. A radius too large for the rectangle is
// reduced so that the corners still meet.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

// A capsule: the ends are half circles of the rectangle's shorter side.
QPainterPath capsulePath(const QRectF& rect);

// Draws the soft shadow of `shape` in `color`, blurred over about `radius` and moved by `offset`.
void drawSoftShadow(QPainter& painter, const QPainterPath& shape, const QColor& color, qreal radius,
                    const QPointF& offset);

// Strokes the continuous rounded rectangle (or the capsule) of `rect` with a line of `width`
// drawn inside its edge, so the border stays within `rect`.
void strokeInside(QPainter& painter, const QRectF& rect, qreal radius, const QColor& color, qreal width,
                  bool capsule = false);

// `rect`, laid out from the left edge of `widget`, where it belongs in the widget's layout
// direction: unchanged left to right, mirrored across the widget's width right to left.
QRectF visualRect(const QWidget* widget, const QRectF& rect);
QRect visualRect(const QWidget* widget, const QRect& rect);

} // namespace veltrune
