/*
 * Paints a checkable button as a capsule track with a round knob. When checked the track takes the
 * accent colour and the knob sits on the right; otherwise it takes the separator colour with the
 * knob on the left. A disabled switch is dimmed. nextCheckState is overridden so that a click only
 * emits requested with the opposite value, and what the switch shows changes only when its owner
 * calls setChecked.
 */
#include "VeltruneSetup/components/VTSwitch.h"

#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/VTFocusRing.h"

#include <QPainter>

namespace veltrune {

VTSwitch::VTSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The track, a capsule inset by a point.
    VTFocusRing::setShape(this, 100, QMargins(1, 1, 1, 1));
}

QSize VTSwitch::sizeHint() const {
    return {38, 22};
}

QSize VTSwitch::minimumSizeHint() const {
    return sizeHint();
}

void VTSwitch::nextCheckState() {
    // QAbstractButton calls this on a click in place of toggling; without setChecked the shown
    // state stays until the owner answers.
    Q_EMIT requested(!isChecked());
}

void VTSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2;
    QColor fill = isChecked() ? AppTheme::accent().resolved() : AppTheme::separator().resolved();
    if (!isEnabled()) {
        fill.setAlphaF(fill.alphaF() * 0.4);
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // At the hinted 38×22 the track is 36×20 from (1, 1), so the knob is 16 across; x is 1 + 2 = 3
    // unchecked and 37 - 2 - 16 = 19 checked.
    const qreal knob = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(isEnabled() ? QColor(Qt::white) : QColor(245, 245, 245));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace veltrune
