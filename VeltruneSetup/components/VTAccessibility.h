#pragma once

#include <QAccessible>
#include <QString>

class QWidget;

namespace veltrune {

// How assistive technology sees the components' widgets. Composite components are one element
// with a composed label; purely decorative painting is kept out of the tree.

// Marks `widget` as decoration: it reports the invisible state and no children, so screen
// readers skip it.
void hideFromAccessibility(QWidget* widget);

// Makes `widget` one element whose children are ignored, with the given role; its spoken label
// is the widget's accessible name (set it with setAccessibleName and keep it current), its value
// the widget's "vtAccessibleValue" property when it has one.
void makeAccessibilityElement(QWidget* widget, QAccessible::Role role);

// Gives `widget` back its ordinary interface (its children reachable).
void clearAccessibilityMode(QWidget* widget);

// Drops the interface cached for `widget`, so that a changed mode takes effect (Qt caches an
// interface as soon as a widget reports a change, even while it is being built). The calls above
// do this themselves.
void refreshAccessibility(QWidget* widget);

// Whether assistive technology skips `widget` (it or an ancestor is decoration or is inside a
// one-element composite).
bool isHiddenFromAccessibility(const QWidget* widget);

// Installs the interface factory behind the two calls above; idempotent.
void installAccessibilityFactory();

} // namespace veltrune
