#pragma once

#include <QAccessible>

class QWidget;

namespace veltrune {

// Tells assistive technology that states of `widget` changed: `changed` marks which ones, their
// new values are read back from the widget's interface. The desktop's accessibility bridge passes
// on a change of the checked, active, enabled and focused states only; a change of the expanded,
// collapsed or selected state is sent over the accessibility bus from here, as the bridge would
// send it, so that a screen reader hears "expanded" or "selected" when it happens.
void announceStateChange(QWidget* widget, QAccessible::State changed);

} // namespace veltrune
