/*
 * Draws a QAbstractButton in one of four styles and three sizes, working out its height, padding,
 * corner radius and font from the style, the size and an optional text style. Each setter stores
 * its value, then calls updateGeometry so layouts ask for sizeHint again, and update to repaint.
 * setControlSize also reshapes the focus ring, because the radius depends only on the size.
 * contentRects is used by paintEvent, and can be used by callers, so that both agree on where the
 * symbol and title sit. While busy, paintEvent draws only the background, and a child spinner
 * takes the label's place.
 */
#include "VeltruneSetup/components/VTButton.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTFocusRing.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTSymbol.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>

#include <cmath>

namespace veltrune {

VTButton::VTButton(const QString& title, Style style, ControlSize size, QWidget* parent)
    : QAbstractButton(parent), m_style(style), m_size(size) {
    setText(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(style == Style::link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // A fixed policy keeps layouts at sizeHint, so busy and idle buttons stay the same size.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // m_spokenLabel is still empty here, so the accessible name starts as the title.
    syncAccessibleName();
    VTFocusRing::setShape(this, radius());
}

void VTButton::setTitle(const QString& title) {
    setText(title);
    // Keeps the spoken name in step with the new title, unless a spoken label overrides it.
    syncAccessibleName();
    updateGeometry();
    update();
}

void VTButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

void VTButton::setButtonStyle(Style style) {
    m_style = style;
    setCursor(style == Style::link ? Qt::PointingHandCursor : Qt::ArrowCursor);
    updateGeometry();
    update();
}

void VTButton::setControlSize(ControlSize size) {
    m_size = size;
    VTFocusRing::setShape(this, radius());
    updateGeometry();
    update();
}

void VTButton::setTextStyle(TextStyle style) {
    m_textStyle = style;
    updateGeometry();
    update();
}

void VTButton::setForegroundColor(const ThemeColor& color) {
    m_foreground = color;
    update();
}

void VTButton::setSpokenLabel(const QString& label) {
    m_spokenLabel = label;
    syncAccessibleName();
}

void VTButton::syncAccessibleName() {
    // When no spoken label is set, the name falls back to the current title, so every title change
    // must call this.
    setAccessibleName(m_spokenLabel.isEmpty() ? text() : m_spokenLabel);
}

void VTButton::setBusy(bool busy) {
    // Repeated calls are no-ops; the spinner is created once, on the first busy call, and is only
    // hidden afterwards.
    if (busy == m_busy) return;
    m_busy = busy;
    if (busy && !m_spinner) {
        m_spinner = new VTSpinner(VTSpinner::Size::small, this);
    }
    if (m_spinner) {
        m_spinner->setVisible(busy);
        placeSpinner();
        // On the accent fill the spinner is white; other styles keep the spinner's own colour.
        if (m_style == Style::borderedProminent) {
            m_spinner->setColor(ThemeColor(QColor(Qt::white)));
        }
    }
    update();
}

// An explicit text style wins; otherwise small buttons use callout and the others body, and the
// prominent style is always medium weight.
QFont VTButton::labelFont() const {
    if (m_textStyle) {
        return vtFont(*m_textStyle, m_style == Style::borderedProminent ? FontWeight::medium : FontWeight::regular);
    }
    const TextStyle style = m_size == ControlSize::small ? TextStyle::callout : TextStyle::body;
    return vtFont(style, m_style == Style::borderedProminent ? FontWeight::medium : FontWeight::regular);
}

qreal VTButton::controlHeight() const {
    if (m_style == Style::link || m_style == Style::plain) {
        // Link and plain buttons hug their text: a font height of 17.3 gives ceil(19.3) = 20.
        return std::ceil(QFontMetricsF(labelFont()).height() + 2);
    }
    switch (m_size) {
    case ControlSize::small: return 22;
    case ControlSize::regular: return 28;
    case ControlSize::large: return 36;
    }
    // Reached only for values outside the enum; it matches the regular size.
    return 28;
}

qreal VTButton::horizontalPadding() const {
    if (m_style == Style::link || m_style == Style::plain) return 0;
    switch (m_size) {
    case ControlSize::small: return 8;
    case ControlSize::regular: return 12;
    case ControlSize::large: return 16;
    }
    return 12;
}

qreal VTButton::radius() const {
    switch (m_size) {
    case ControlSize::small: return 5;
    case ControlSize::regular: return 6;
    case ControlSize::large: return 8;
    }
    return 6;
}

// Width is text advance plus the symbol (and a 6 gap when there is also a title) plus padding on
// both sides, never less than the height: an empty regular bordered button is max(24, 28) = 28
// wide, 28 high.
QSize VTButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    qreal w = metrics.horizontalAdvance(text());
    if (!m_symbol.isEmpty()) {
        w += symbolPixelSize(labelFont()) + (text().isEmpty() ? 0 : 6);
    }
    w += 2 * horizontalPadding();
    const qreal h = qMax(controlHeight(), std::ceil(metrics.height()));
    return QSize(int(std::ceil(qMax(w, h))), int(std::ceil(h)));
}

QSize VTButton::minimumSizeHint() const {
    // Layouts never shrink the button below its content.
    return sizeHint();
}

void VTButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect());
    const bool enabled = isEnabled();
    // A blocked gate dims the whole control to 40 % itself.
    if (!enabled && !dimmedByGate(this)) {
        // This opacity covers everything painted below, fill and label alike.
        painter.setOpacity(0.45);
    }
    const bool pressed = isDown();

    QColor foreground = AppTheme::label().resolved();
    switch (m_style) {
    case Style::bordered: {
        const QPainterPath shape = continuousRoundedRect(bounds, radius());
        QColor fill = AppTheme::fieldBackground().resolved();
        // Pressing darkens more than hovering, and hover has no effect while disabled.
        if (pressed) fill = fill.darker(112);
        else if (m_hovered && enabled) fill = fill.darker(104);
        painter.fillPath(shape, fill);
        strokeInside(painter, bounds, radius(), AppTheme::separator().resolved(), 1);
        break;
    }
    case Style::borderedProminent: {
        const QPainterPath shape = continuousRoundedRect(bounds, radius());
        QColor fill = AppTheme::accent().resolved();
        if (pressed) fill = fill.darker(118);
        else if (m_hovered && enabled) fill = fill.darker(108);
        painter.fillPath(shape, fill);
        // White over the accent fill; a colour from setForegroundColor still overrides it below.
        foreground = Qt::white;
        break;
    }
    case Style::link:
        foreground = AppTheme::accentText().resolved();
        if (pressed) foreground = foreground.darker(125);
        break;
    case Style::plain:
        // A pressed plain button fades its label to 60 % of its alpha.
        if (pressed) foreground.setAlphaF(foreground.alphaF() * 0.6f);
        break;
    }

    if (m_foreground) {
        foreground = m_foreground->resolved();
    }

    if (m_busy) {
        // While busy only the background is painted; the spinner child draws over it.
        return;
    }
    const Content content = contentRects();
    if (!m_symbol.isEmpty()) {
        VTSymbol::paint(painter, content.symbol, m_symbol, foreground,
                        m_style == Style::borderedProminent ? FontWeight::semibold : FontWeight::medium);
    }
    const QFont font = labelFont();
    painter.setFont(font);
    painter.setPen(foreground);
    // The title rect runs from x to the far edge, so the title is elided only when the content is
    // wider than the button.
    const QString shown = QFontMetricsF(font).elidedText(text(), Qt::ElideRight, content.title.width());
    // visualAlignment turns AlignLeft into right alignment in a right-to-left layout.
    painter.drawText(content.title, QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignVCenter), shown);
}

qreal VTButton::firstBaseline(int height) const {
    const QFontMetricsF metrics(labelFont());
    // Centres the font's line box: a height of 28, font height 16 and ascent 12 put the baseline
    // at 6 + 12 = 18.
    return (height - metrics.height()) / 2.0 + metrics.ascent();
}

VTButton::Content VTButton::contentRects() const {
    const QRectF bounds = QRectF(rect());
    const QFont font = labelFont();
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text());
    const qreal symbolSize = m_symbol.isEmpty() ? 0 : symbolPixelSize(font);
    const qreal gap = (!m_symbol.isEmpty() && !text().isEmpty()) ? 6 : 0;
    const qreal contentWidth = symbolSize + gap + textWidth;
    // Laid out from the left, then placed from the leading edge.
    qreal x = m_style == Style::link || m_style == Style::plain ? 0 : (bounds.width() - contentWidth) / 2.0;
    // Content wider than the button starts at the leading edge instead of running off it.
    x = qMax<qreal>(x, 0);
    Content content;
    if (!m_symbol.isEmpty()) {
        // The symbol is a square centred vertically; visualRect mirrors it to the right in a
        // right-to-left layout.
        content.symbol = visualRect(this, QRectF(x, (bounds.height() - symbolSize) / 2.0, symbolSize, symbolSize));
        x += symbolSize + gap;
    }
    content.title = visualRect(this, QRectF(x, 0, qMax<qreal>(0, bounds.width() - x), bounds.height()));
    return content;
}

void VTButton::resizeEvent(QResizeEvent* event) {
    // The spinner is re-centred whenever the button's size changes.
    placeSpinner();
    QAbstractButton::resizeEvent(event);
}

void VTButton::placeSpinner() {
    if (m_spinner) {
        const QSize s = m_spinner->sizeHint();
        m_spinner->setGeometry(QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
    }
}

void VTButton::changeEvent(QEvent* event) {
    // Enabled state changes the dimming, and direction changes the mirrored layout, so both need a
    // repaint.
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::LayoutDirectionChange) {
        update();
    }
    QAbstractButton::changeEvent(event);
}

void VTButton::enterEvent(QEnterEvent* event) {
    // m_hovered feeds the hover fill in paintEvent.
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void VTButton::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace veltrune
