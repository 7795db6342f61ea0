#pragma once

#include "VeltruneSetup/components/VTGate.h"

#include <QWidget>

class QGraphicsOpacityEffect;

namespace veltrune {

class VTText;

// A control under a gate. Open: the control as it is. Hidden: nothing, taking no space and out
// of reach of the keyboard and of assistive technology. Blocked: the control disabled at 40 %
// opacity with the reason under it (footnote, muted, trailing-aligned, wrapping), spoken as one
// element that names the control and the reason. The control's own enabled state, style and
// tooltip are left alone: the gate disables it from the outside.
class GateBox : public QWidget {
    Q_OBJECT
public:
    explicit GateBox(QWidget* control, const VTGate& gate = VTGate::open(), QWidget* parent = nullptr);

    void setGate(const VTGate& gate);
    const VTGate& gate() const { return m_gate; }
    QWidget* control() const { return m_control; }
    VTText* reasonText() const { return m_reason; }
    // Whether the control can be used (it is enabled itself and the gate is open).
    bool controlUsable() const;

private:
    void syncAccessibleName();

    QWidget* m_control;
    QWidget* m_holder;
    VTText* m_reason;
    QGraphicsOpacityEffect* m_opacity;
    VTGate m_gate = VTGate::open();
};

// Whether `widget` stands in a blocked gate, whose 40 % opacity is then its whole dimming: a
// control draws no disabled dimming of its own on top of it.
bool dimmedByGate(const QWidget* widget);

// Applies `gate` to `control`: the gated control to place where the control would stand.
GateBox* vtGate(QWidget* control, const VTGate& gate);

} // namespace veltrune
