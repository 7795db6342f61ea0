#pragma once

#include "VeltruneSetup/components/ProviderID.h"

#include <QPainterPath>
#include <QRectF>

class QPainter;

namespace veltrune {

// The providers' drawn marks: simplified renderings made of shapes, paths, gradients and text,
// so the app ships no image of any maker. Each fills the square it is given: a background colour,
// then its drawing. Parts sized in points keep their size in any square; the Cursor, Claude,
// Gemini and Muse drawings scale with it. The same in light and dark.
namespace BrandVectorMark {

enum class Mark { cursor, codex, claude, openCode, gemini, antigravity, zCode, muse };

// Which mark a provider gets.
Mark markFor(ProviderID id);
// The mark's background colour.
QColor background(Mark mark);
// Draws the mark over `rect`.
void paint(QPainter& painter, Mark mark, const QRectF& rect);

// Shapes of the marks.
// `points` rays from the centre of `rect` to its inscribed circle, the first along the positive x
// axis; separate open segments, to be stroked. No rays for zero or fewer.
QPainterPath starburstRays(const QRectF& rect, int points);
// A four-pointed star with concave sides: tips 6% inside each edge on the centre lines, waists 6%
// off the centre on the diagonals; eight cubic curves from the top tip round to it again.
QPainterPath sparklePath(const QRectF& rect);
// A figure-eight lying on its side (a lemniscate of Bernoulli with taller lobes), 72 segments.
QPainterPath metaLoopPath(const QRectF& rect);

} // namespace BrandVectorMark

} // namespace veltrune
