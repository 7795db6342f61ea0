/*
 * Paints a checkable section header by hand: a chevron in a fixed 14-point box on the left, then
 * the title after a 6-point gap. sizeHint sizes the button to exactly that content plus 4 points.
 * paintEvent draws the chevron from the checked state, so toggling the check is all it takes to
 * flip the arrow.
 */
#include "VeltruneSetup/wizard/WizardDisclosureButton.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/Typography.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTFocusRing.h"
#include "VeltruneSetup/components/VTPaint.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace veltrune {

namespace {

constexpr int chevronBox = 14;
constexpr int gap = 6;

} // namespace

WizardDisclosureButton::WizardDisclosureButton(const QString& title, QWidget* parent)
    : QAbstractButton(parent) {
    setText(title);
    setAccessibleName(title);
    setCheckable(true);
    makeAccessibleDisclosure(this);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VTFocusRing::setShape(this, 4);
    setFont(vtFont(TextStyle::body));
}

QSize WizardDisclosureButton::sizeHint() const {
    const QFontMetricsF metrics(font());
    // ceil rounds fractional font metrics up so the text is not clipped. Example: a title advance
    // of 80.3 gives 14 + 6 + 81 + 4 = 105 wide; a font height of 17.2 gives max(14, 18) + 4 = 22
    // tall.
    return QSize(chevronBox + gap + int(std::ceil(metrics.horizontalAdvance(text()))) + 4,
                 qMax(chevronBox, int(std::ceil(metrics.height()))) + 4);
}

void WizardDisclosureButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor color = AppTheme::label().resolved();
    // The chevron is centred in its 14-point box horizontally and in the widget vertically.
    const QPointF centre(chevronBox / 2.0, height() / 2.0);
    QPainterPath chevron;
    // Checked draws a downward V (left, bottom middle, right); unchecked draws a right-pointing
    // one (top, right middle, bottom).
    if (isChecked()) {
        chevron.moveTo(centre + QPointF(-4, -2));
        chevron.lineTo(centre + QPointF(0, 2));
        chevron.lineTo(centre + QPointF(4, -2));
    } else {
        chevron.moveTo(centre + QPointF(-2, -4));
        chevron.lineTo(centre + QPointF(2, 0));
        chevron.lineTo(centre + QPointF(-2, 4));
    }
    painter.setPen(QPen(AppTheme::muted().resolved(), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(chevron);
    // The title uses the label colour, while the chevron above uses the muted one.
    painter.setPen(color);
    painter.drawText(QRectF(chevronBox + gap, 0, width() - chevronBox - gap, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, text());
}

} // namespace veltrune
