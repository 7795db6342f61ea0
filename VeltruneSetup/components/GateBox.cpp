/*
 * Wraps one control in a holder widget that carries an opacity effect, and puts a reason text
 * beneath it; setGate then switches the whole among open, blocked and hidden. Blocking disables
 * the holder from the outside, so the control's own enabled flag stays as the caller set it. It
 * also tags the holder with a dynamic property that dimmedByGate finds by walking up from any
 * widget inside. setGate rebuilds the accessible name as well, so the constructor ends by calling
 * it to put the first gate in force.
 */
#include "VeltruneSetup/components/GateBox.h"

#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTText.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

namespace {
// Set on the holder, not on the GateBox, so dimmedByGate finds it from the control and every
// widget inside it, but not from the reason text.
const char* const gateDimmedProperty = "vtGateDimmed";
} // namespace

GateBox::GateBox(QWidget* control, const VTGate& gate, QWidget* parent)
    : QWidget(parent), m_control(control), m_holder(new QWidget(this)), m_reason(new VTText({}, TextStyle::footnote, this)),
      m_opacity(new QGraphicsOpacityEffect(m_holder)) {
    setObjectName(QStringLiteral("GateBox"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* holderLayout = new QHBoxLayout(m_holder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    holderLayout->addWidget(control);
    m_opacity->setOpacity(1.0);
    // Kept off until setGate blocks, so an open control is drawn with no effect applied.
    m_opacity->setEnabled(false);
    m_holder->setGraphicsEffect(m_opacity);
    column->addWidget(m_holder, 0, Qt::AlignRight);

    m_reason->setObjectName(QStringLiteral("gateReasonText"));
    m_reason->setColor(AppTheme::muted());
    m_reason->setAlignment(Qt::AlignRight | Qt::AlignTop);
    column->addWidget(m_reason);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setGate(gate);
}

void GateBox::setGate(const VTGate& gate) {
    m_gate = gate;
    const bool blocked = gate.kind() == VTGate::Kind::blocked;
    m_holder->setEnabled(!blocked);
    m_holder->setProperty(gateDimmedProperty, blocked);
    m_opacity->setEnabled(blocked);
    m_opacity->setOpacity(blocked ? 0.4 : 1.0);
    m_reason->setText(gate.reason());
    m_reason->setVisible(blocked);
    // Hidden hides the whole box, reason included, so layouts give it no space; blocked and open
    // both keep the box shown.
    setVisible(gate.kind() != VTGate::Kind::hidden);
    syncAccessibleName();
}

bool GateBox::controlUsable() const {
    // With no parent widget, visibility is judged against the box itself. The gate must be open,
    // not merely not hidden: a blocked gate returns false even when the control is enabled.
    return isVisibleTo(parentWidget() ? parentWidget() : const_cast<GateBox*>(this)) && m_control->isEnabled() &&
           m_gate.kind() == VTGate::Kind::open;
}

void GateBox::syncAccessibleName() {
    if (m_gate.kind() == VTGate::Kind::blocked) {
        // One element: the control and its reason, read together.
        makeAccessibilityElement(this, QAccessible::Button);
        const QString name = m_control->accessibleName();
        // For a control named "Install" and the reason "Needs a network" this reads "Install,
        // Needs a network"; an unnamed control gets just the reason.
        setAccessibleName(name.isEmpty() ? m_gate.reason() : name + QStringLiteral(", ") + m_gate.reason());
    } else {
        clearAccessibilityMode(this);
        setAccessibleName(QString());
    }
}

bool dimmedByGate(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (w->property(gateDimmedProperty).toBool())
            return true;
    }
    return false;
}

GateBox* vtGate(QWidget* control, const VTGate& gate) {
    return new GateBox(control, gate);
}

} // namespace veltrune
