#pragma once

#include <QAccessible>
#include <QString>

class QAbstractButton;
class QWidget;

namespace veltrune {

// How assistive technology sees the components' widgets. Composite components are one element
// with a composed label; purely decorative painting is kept out of the tree.

// A one-element composite whose spoken label and availability are worked out each time they
// are asked (a gated control speaks its control's current name with the reason).
class AccessibleComposite {
public:
    virtual ~AccessibleComposite() = default;
    virtual QString accessibleLabel() const = 0;
    virtual bool accessibleEnabled() const = 0;
};

// Marks `widget` as decoration: it is left out of its parent's children (and reports the
// invisible state and no children when asked directly), so screen readers never meet it.
void hideFromAccessibility(QWidget* widget);

// Makes `widget` one element whose children are ignored, with the given role; its spoken label
// is the widget's accessible name (set it with setAccessibleName and keep it current), or the
// widget's own when it is an AccessibleComposite; its value the widget's "vtAccessibleValue"
// property when it has one, which is then also its text (as a field's contents are).
void makeAccessibilityElement(QWidget* widget, QAccessible::Role role);

// Gives `widget` a spoken value (a step's "Current step", a reading's "unknown"). Assistive
// technology asking for the value gets it; so does the accessible description, the one place
// where the desktop's accessibility bridge carries a text value for any role (it carries numeric
// values only). Announces the change. An empty value clears both.
void setAccessibleValue(QWidget* widget, const QString& value);
QString accessibleValue(const QWidget* widget);

// Makes `button` one choice among several, whose accessible actions do exactly what a click does:
// as a radio button (role RadioButton: a segment, checked when chosen) or as a selectable button
// (role Button: a chip, selected when chosen). The button's checked state is the choice.
void makeAccessibleChoice(QAbstractButton* button, QAccessible::Role role);

// Makes `button` a disclosure: a push button with the expandable state and, while checked,
// expanded (collapsed otherwise); pressing it is a click.
void makeAccessibleDisclosure(QAbstractButton* button);

// Puts the controls inside `root` into the tab order in reading order: as their layouts place
// them, depth first (widgets outside a layout after those in it). Qt's own order is the order in
// which widgets joined the window, which goes wrong where parts are rebuilt or added later.
void followReadingOrder(QWidget* root);

// Gives `widget` back its ordinary interface (its children reachable).
void clearAccessibilityMode(QWidget* widget);

// Drops the interface cached for `widget`, so that a changed mode takes effect (Qt caches an
// interface as soon as a widget reports a change, even while it is being built). The calls above
// do this themselves.
void refreshAccessibility(QWidget* widget);

// Whether assistive technology skips `widget` (it or an ancestor is decoration or is inside a
// one-element composite).
bool isHiddenFromAccessibility(const QWidget* widget);

// Installs the interface factory behind the calls above; idempotent. It also gives the app's
// buttons and every widget without an interface of its own one that leaves decoration out, and
// installs the keyboard activation below.
void installAccessibilityFactory();

// Return and Enter press the focused button (the desktop's rule); a window-wide Return shortcut
// (a step's primary action) then fires only while focus is in a field or on no button. Installs
// the focus ring (VTFocusRing) and the focus keeper (FocusKeeper) with it. Idempotent; needs the
// QApplication.
void installKeyboardActivation();

} // namespace veltrune
