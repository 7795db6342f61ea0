#pragma once

#include <QList>

class QAbstractButton;
class QWidget;

namespace veltrune {

// Makes `buttons` (in reading order) one radio group for the keyboard, as the desktop's radio
// groups behave: the group is one Tab stop, its chosen button (the first while none is chosen);
// the arrow keys move to the previous or next button, round the ends, and choose it as a click
// does. The buttons keep their own checked state and click handling; the group follows it. Every
// button stays focusable for assistive technology (see makeAccessibleChoice).
void makeRadioGroup(const QList<QAbstractButton*>& buttons);

// Whether `widget` is a button of a radio group: a place in the tab order even while it is not
// the group's Tab stop, since the Tab stop moves with the choice.
bool isInRadioGroup(const QWidget* widget);

} // namespace veltrune
