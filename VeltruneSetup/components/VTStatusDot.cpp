/*
 * Paints an 8×8 dot in a role's colour. While the status is live it paints nothing itself, and a
 * child VTPulseDot that is shown only then draws instead. setStatus is the one place that updates
 * the role, liveness, the pulse's colour and visibility, and the spoken name, and the constructor
 * goes through it too.
 */
#include "VeltruneSetup/components/VTStatusDot.h"

#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTPulseDot.h"
#include "VeltruneSetup/components/VTRoleColors.h"

#include <QPainter>

namespace veltrune {

VTStatusDot::VTStatusDot(VTRole role, bool live, const QString& spokenLabel, QWidget* parent)
    : QWidget(parent), m_role(role), m_live(live), m_pulse(new VTPulseDot(roleColor(role), this)) {
    setObjectName(QStringLiteral("VTStatusDot"));
    makeAccessibilityElement(this, QAccessible::StaticText);
    setFixedSize(8, 8);
    setStatus(role, live, spokenLabel);
}

void VTStatusDot::setStatus(VTRole role, bool live, const QString& spokenLabel) {
    m_role = role;
    m_live = live;
    m_pulse->setColor(roleColor(role));
    m_pulse->setVisible(live);
    setAccessibleName(spokenLabel);
    update();
}

QSize VTStatusDot::sizeHint() const {
    return QSize(8, 8);
}

void VTStatusDot::paintEvent(QPaintEvent*) {
    // A live dot leaves its own area empty, so the visible pulse dot is the only mark.
    if (m_live) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(roleColor(m_role).resolved());
    painter.drawEllipse(QRectF(0, 0, 8, 8));
}

} // namespace veltrune
