/*
 * Draws a capsule status pill sized to its content: an optional leading mark, the semibold label,
 * and with a timestamp a regular-weight "· as of" suffix. sizeHint and contentRects measure with
 * the same fonts, padding and gap, so the painted text fits the hinted width, and minimumSizeHint
 * equals sizeHint. The pulse dot is a child widget rather than painted, so placePulse re-runs on
 * resize, on a layout-direction change and on setStatus. setStatus refreshes every derived piece
 * together: the pulse, its opacity, the accessible name, the geometry and the position.
 */
#include "VeltruneSetup/components/VTStatusPill.h"

#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTPulseDot.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTSymbol.h"

#include "hosted/format/VTTime.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace veltrune {

namespace {
constexpr qreal pillPadX = 8;
constexpr qreal pillPadY = 3;
constexpr qreal gap = 4;
constexpr qreal minHeight = 22;

QFont labelFont() {
    return vtFont(TextStyle::caption, FontWeight::semibold);
}

QFont suffixFont() {
    return vtFont(FontSpec{TextStyle::caption, FontWeight::regular, false, false});
}

// Rounded to whole pixels, so markWidth and the mark's rect stay integral; e.g. a 14-pixel symbol
// size gives round(12.6) = 13.
qreal symbolSize() {
    // A small symbol in the caption-2 style.
    return std::round(symbolPixelSize(vtFont(TextStyle::caption2, FontWeight::semibold)) * 0.9);
}
} // namespace

VTStatusPill::VTStatusPill(const VTStatusValue& status, bool showsIcon, std::optional<QDateTime> asOf, QWidget* parent)
    : QWidget(parent), m_status(status), m_showsIcon(showsIcon), m_asOf(std::move(asOf)),
      m_pulse(new VTPulseDot(roleColor(status.role()), this)) {
    setObjectName(QStringLiteral("VTStatusPill"));
    makeAccessibilityElement(this, QAccessible::StaticText);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Routing through setStatus starts the pulse, the accessible name and the geometry consistent
    // with the arguments; m_asOf already holds the moved-in value.
    setStatus(status, showsIcon, m_asOf);
}

void VTStatusPill::setStatus(const VTStatusValue& status, bool showsIcon, std::optional<QDateTime> asOf) {
    m_status = status;
    m_showsIcon = showsIcon;
    m_asOf = std::move(asOf);
    m_pulse->setColor(roleColor(status.role()));
    m_pulse->setVisible(status.live());
    // The pulse dot is a separate widget that the painter opacity in paintEvent does not reach, so
    // it gets the same opacity here.
    m_pulse->setOpacityScale(drawOpacity());
    setAccessibleName(accessibilityText());
    // The label or suffix may have changed the hinted width, so the layout is told before the dot
    // is moved.
    updateGeometry();
    placePulse();
    update();
}

QString VTStatusPill::asOfSuffix() const {
    if (!m_asOf) return {};
    const UiEnv& env = UiEnv::current();
    // Read on each call, so the time follows the locale and time zone of the current UI
    // environment.
    return VTTime::clock(*m_asOf, env.locale(), env.timeZone());
}

QString VTStatusPill::visibleText() const {
    if (!m_asOf) return m_status.label();
    return m_status.label() + QStringLiteral(" \u00B7 as of ") + asOfSuffix();
}

QString VTStatusPill::accessibilityText() const {
    if (!m_asOf) return m_status.label();
    return m_status.label() + QStringLiteral(", as of ") + asOfSuffix();
}

bool VTStatusPill::showsPulse() const {
    return m_status.live();
}

bool VTStatusPill::showsSymbol() const {
    // A live status shows the pulse dot instead, even when icons are requested.
    return !m_status.live() && m_showsIcon;
}

qreal VTStatusPill::drawOpacity() const {
    return m_asOf ? 0.6 : 1.0;
}

qreal VTStatusPill::markWidth() const {
    // 8 is the pulse dot's side, the same as in placePulse and contentRects.
    if (showsPulse()) return 8 + gap;
    if (showsSymbol()) return symbolSize() + gap;
    return 0;
}

QSize VTStatusPill::sizeHint() const {
    // Padding on both sides, plus the mark, plus the label advance; e.g. 16 + 12 for a pulse + a
    // 40-point label gives 68 before any suffix.
    qreal width = pillPadX * 2 + markWidth() + QFontMetricsF(labelFont()).horizontalAdvance(m_status.label());
    if (m_asOf) {
        // Measured with the same string, font and gap that contentRects and paintEvent use for the
        // suffix.
        width += gap + QFontMetricsF(suffixFont()).horizontalAdvance(QStringLiteral("\u00B7 as of ") + asOfSuffix());
    }
    // One line of the label font plus vertical padding, never under 22; ceil then rounds both
    // sides up to whole pixels.
    const qreal height = qMax(minHeight, QFontMetricsF(labelFont()).height() + pillPadY * 2);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize VTStatusPill::minimumSizeHint() const {
    return sizeHint();
}

void VTStatusPill::placePulse() {
    // visualRect mirrors the rect in a right-to-left layout, so there the dot sits pillPadX from
    // the right edge; the integer centring gives (22 - 8) / 2 = 7 at the minimum height.
    m_pulse->move(visualRect(this, QRect(int(pillPadX), (height() - 8) / 2, 8, 8)).topLeft());
}

void VTStatusPill::resizeEvent(QResizeEvent* event) {
    placePulse();
    QWidget::resizeEvent(event);
}

void VTStatusPill::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) {
        placePulse();
        update();
    }
    QWidget::changeEvent(event);
}

VTStatusPill::Content VTStatusPill::contentRects() const {
    const qreal h = height();
    // Laid out from the left, then placed from the leading edge.
    Content content;
    qreal x = pillPadX;
    if (showsPulse()) {
        content.mark = QRectF(x, (h - 8) / 2, 8, 8);
    } else if (showsSymbol()) {
        const qreal size = symbolSize();
        content.mark = QRectF(x, (h - size) / 2, size, size);
    }
    x += markWidth();
    const qreal labelWidth = QFontMetricsF(labelFont()).horizontalAdvance(m_status.label());
    content.label = QRectF(x, 0, labelWidth + 1, h);
    if (m_asOf) {
        x += labelWidth + gap;
        // The suffix takes all the width left to the far edge, clamped at 0 when the widget is
        // narrower than its content.
        content.suffix = QRectF(x, 0, qMax<qreal>(0, width() - x), h);
    }
    // paintEvent draws the mark only when showsSymbol is true and the suffix only when m_asOf is
    // set, so the empty rects left for absent parts go unused.
    content.mark = visualRect(this, content.mark);
    content.label = visualRect(this, content.label);
    content.suffix = visualRect(this, content.suffix);
    return content;
}

void VTStatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawOpacity());
    const QRectF bounds(rect());
    // The whole widget is one capsule in the role's tint; everything painted here, including the
    // text, is scaled by drawOpacity.
    painter.fillPath(capsulePath(bounds), tint(m_status.role()));
    const QColor foreground = roleColor(m_status.role()).resolved();
    const Content content = contentRects();
    if (showsSymbol()) {
        VTSymbol::paint(painter, content.mark, m_status.symbol(), foreground, FontWeight::semibold);
    }
    painter.setPen(foreground);
    painter.setFont(labelFont());
    // Left alignment becomes the leading edge, so in a right-to-left layout the text hugs the
    // right side of its mirrored rect.
    const Qt::Alignment leading = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter);
    painter.drawText(content.label, leading, m_status.label());
    if (m_asOf) {
        painter.setFont(suffixFont());
        painter.drawText(content.suffix, leading, QStringLiteral("\u00B7 as of ") + asOfSuffix());
    }
}

} // namespace veltrune
