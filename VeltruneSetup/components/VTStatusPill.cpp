#include "VeltruneSetup/components/VTStatusPill.h"

#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTPulseDot.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTSymbol.h"

#include "hosted/format/VTTime.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace veltrune {

namespace {
constexpr qreal padX = 8;
constexpr qreal padY = 3;
constexpr qreal gap = 4;
constexpr qreal minHeight = 22;

QFont labelFont() {
    return vtFont(TextStyle::caption, FontWeight::semibold);
}

QFont suffixFont() {
    return vtFont(FontSpec{TextStyle::caption, FontWeight::regular, false, false});
}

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
    setStatus(status, showsIcon, m_asOf);
}

void VTStatusPill::setStatus(const VTStatusValue& status, bool showsIcon, std::optional<QDateTime> asOf) {
    m_status = status;
    m_showsIcon = showsIcon;
    m_asOf = std::move(asOf);
    m_pulse->setColor(roleColor(status.role()));
    m_pulse->setVisible(status.live());
    m_pulse->setOpacityScale(drawOpacity());
    setAccessibleName(accessibilityText());
    updateGeometry();
    placePulse();
    update();
}

QString VTStatusPill::asOfSuffix() const {
    if (!m_asOf) return {};
    const UiEnv& env = UiEnv::current();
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
    return !m_status.live() && m_showsIcon;
}

qreal VTStatusPill::drawOpacity() const {
    return m_asOf ? 0.6 : 1.0;
}

qreal VTStatusPill::markWidth() const {
    if (showsPulse()) return 8 + gap;
    if (showsSymbol()) return symbolSize() + gap;
    return 0;
}

QSize VTStatusPill::sizeHint() const {
    qreal width = padX * 2 + markWidth() + QFontMetricsF(labelFont()).horizontalAdvance(m_status.label());
    if (m_asOf) {
        width += gap + QFontMetricsF(suffixFont()).horizontalAdvance(QStringLiteral("\u00B7 as of ") + asOfSuffix());
    }
    const qreal height = qMax(minHeight, QFontMetricsF(labelFont()).height() + padY * 2);
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

QSize VTStatusPill::minimumSizeHint() const {
    return sizeHint();
}

void VTStatusPill::placePulse() {
    m_pulse->move(int(padX), (height() - 8) / 2);
}

void VTStatusPill::resizeEvent(QResizeEvent* event) {
    placePulse();
    QWidget::resizeEvent(event);
}

void VTStatusPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(drawOpacity());
    const QRectF bounds(rect());
    painter.fillPath(capsulePath(bounds), tint(m_status.role()));
    const QColor foreground = roleColor(m_status.role()).resolved();
    qreal x = padX;
    if (showsSymbol()) {
        const qreal size = symbolSize();
        VTSymbol::paint(painter, QRectF(x, (bounds.height() - size) / 2, size, size), m_status.symbol(), foreground,
                        FontWeight::semibold);
    }
    x += markWidth();
    painter.setPen(foreground);
    painter.setFont(labelFont());
    const qreal labelWidth = QFontMetricsF(labelFont()).horizontalAdvance(m_status.label());
    painter.drawText(QRectF(x, 0, labelWidth + 1, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter, m_status.label());
    if (m_asOf) {
        x += labelWidth + gap;
        painter.setFont(suffixFont());
        painter.drawText(QRectF(x, 0, bounds.width() - x, bounds.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("\u00B7 as of ") + asOfSuffix());
    }
}

} // namespace veltrune
