/*
 * Draws a white rounded tile with a 12-point margin around a square code area. Each paint asks
 * QRCodeImage for the module grid of the current text and fills the dark modules in black, snapped
 * to device pixels. When no grid is returned, a faint "qrcode" symbol is drawn instead. The spoken
 * label is set once and does not change with setText.
 */
#include "VeltruneSetup/components/VTQRCode.h"

#include "VeltruneSetup/components/QRCodeImage.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTSymbol.h"

#include <QPainter>

#include <cmath>

namespace veltrune {

namespace {
constexpr qreal margin = 12;
}

VTQRCode::VTQRCode(const QString& text, qreal size, const QString& spokenLabel, QWidget* parent)
    : QWidget(parent), m_text(text), m_size(size) {
    setObjectName(QStringLiteral("VTQRCode"));
    makeAccessibilityElement(this, QAccessible::Graphic);
    setAccessibleName(spokenLabel);
    // The fixed side includes both margins. Example: a 160-point code gives a 184 × 184 widget.
    const int side = int(std::ceil(size + 2 * margin));
    setFixedSize(side, side);
}

void VTQRCode::setText(const QString& text) {
    m_text = text;
    update();
}

// Encodes the text again on every call; it is not cached.
bool VTQRCode::showsCode() const {
    return QRCodeImage::modules(m_text).has_value();
}

QRectF VTQRCode::codeRect() const {
    return QRectF(margin, margin, m_size, m_size);
}

QSize VTQRCode::sizeHint() const {
    const int side = int(std::ceil(m_size + 2 * margin));
    return QSize(side, side);
}

void VTQRCode::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF tile(0, 0, m_size + 2 * margin, m_size + 2 * margin);
    // The tile is always white with a hairline of 8% black, whatever the appearance.
    painter.fillPath(continuousRoundedRect(tile, 14), Qt::white);
    strokeInside(painter, tile, 14, QColor(0, 0, 0, qRound(0.08 * 255)), 1);

    const QRectF area = codeRect();
    const auto code = QRCodeImage::modules(m_text);
    if (!code) {
        // When the text cannot be encoded, the area shows a faint symbol a third of the code's
        // size.
        const qreal glyph = m_size / 3.0;
        VTSymbol::paint(painter, QRectF(area.center().x() - glyph / 2, area.center().y() - glyph / 2, glyph, glyph),
                        QStringLiteral("qrcode"), QColor(0, 0, 0, qRound(0.3 * 255)));
        return;
    }
    // Each module's edges land on whole device pixels, so the squares stay sharp and meet
    // without seams at any size.
    painter.setRenderHint(QPainter::Antialiasing, false);
    const qreal dpr = devicePixelRatioF();
    auto edge = [&](qreal origin, int index) {
        // Neighbouring modules compute their shared edge from the same index, so they meet
        // exactly. Example: a 100-point code of 29 modules at a ratio of 2, origin 12: index 1
        // gives (12 + 3.448) × 2 = 30.9, rounded to 31, which is 15.5.
        return std::round((origin + m_size * index / code->size) * dpr) / dpr;
    };
    for (int y = 0; y < code->size; ++y) {
        const qreal top = edge(area.top(), y);
        const qreal bottom = edge(area.top(), y + 1);
        for (int x = 0; x < code->size; ++x) {
            // Light modules are skipped, and the white tile shows through.
            if (!code->at(x, y)) continue;
            const qreal left = edge(area.left(), x);
            const qreal right = edge(area.left(), x + 1);
            painter.fillRect(QRectF(left, top, right - left, bottom - top), Qt::black);
        }
    }
}

} // namespace veltrune
