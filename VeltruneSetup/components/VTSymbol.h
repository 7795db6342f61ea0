#pragma once

#include "VeltruneSetup/components/Typography.h"

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QStringList>

class QPainter;

namespace veltrune {

// The app's symbols. Screens name a symbol by its design name ("qrcode.viewfinder",
// "checkmark.circle"); one table maps each name onto a vendored icon (resources/symbols), drawn
// tinted in any colour. A name missing from the table draws the fallback glyph.
namespace VTSymbol {

// Whether the table maps `name`.
bool isKnown(const QString& name);
// Every mapped name.
QStringList knownNames();
// The icon resource of `name`, or the fallback glyph's for an unknown name.
QString resourcePath(const QString& name);
QString fallbackResourcePath();

// Draws the symbol centred in `rect` (as a square of the shorter side) in `color`; a heavier
// weight draws thicker strokes.
void paint(QPainter& painter, const QRectF& rect, const QString& name, const QColor& color,
           FontWeight weight = FontWeight::regular);

// The symbol as a pixmap `size` device-independent pixels square, for `devicePixelRatio`.
QPixmap pixmap(const QString& name, qreal size, const QColor& color, qreal devicePixelRatio = 1.0,
               FontWeight weight = FontWeight::regular);

} // namespace VTSymbol

} // namespace veltrune
