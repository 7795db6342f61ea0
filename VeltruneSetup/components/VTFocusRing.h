#pragma once

#include <QMargins>
#include <QtGlobal>

class QWidget;

namespace veltrune {

// The app's one focus ring: a line drawn just outside the focused control's fill, in a colour
// that stands out against both the fill and what lies behind it (at least 3:1, light and dark).
// It is drawn by one overlay above the control, not by the control: the overlay lies in the
// control's window (or in the viewport of the scroll area around it), so the ring is not cut off
// by the control's own edges; a layout leaves `outset` points around a control for it.
//
// The ring shows while focus came from the keyboard or was placed by the app (a step arriving,
// a sheet opening); a mouse press hides it until the next key or keyboard focus change. Text
// fields, which show a caret and a focused border of their own, get no ring; nor does anything
// that takes no focus from Tab (a title focused so that it is read).
//
// Focus that arrives from the keyboard inside a scroll area also scrolls the control into view.
namespace VTFocusRing {

// The ring's line width, and its gap from the fill; together how far it reaches outside.
constexpr int width = 2;
constexpr int gap = 1;
constexpr int outset = width + gap;

// Installs the ring (and the scrolling into view) for the whole application; idempotent; needs
// the QApplication.
void install();

// The shape of `control`'s fill, for a ring that hugs it: its rectangle less `inset`, with corners
// of `radius` (half the height or more: a capsule). For an item view, the current item's
// rectangle less `inset`. Unset: the whole rectangle with corners of 6.
void setShape(QWidget* control, qreal radius, const QMargins& inset = {});

} // namespace VTFocusRing

} // namespace veltrune
