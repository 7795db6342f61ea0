#pragma once

#include <QString>

#include <functional>

class QAbstractButton;
class QObject;
class QWidget;

namespace veltrune {

// Where the keyboard focus goes after an action that takes away the control that started it.
//
// Qt moves the focus of a control that is hidden or disabled on to the next control in the tab
// chain (which can be anything: the widest permission of a page is one Space away), clears it
// when the control's parent is disabled or the control is deleted, and gives a window that comes
// back to the front its first control when the one it had is gone. The app's rule instead:
//
// - a focused control that is only disabled (busy) keeps the focus; once it is enabled again the
//   focus is where it was, unless its action led somewhere (below). The same when the part of
//   the screen around it is disabled (Qt clears the focus then): it comes back to the control
//   once that is enabled again;
// - a focused control that is hidden, replaced or removed by what it started hands the focus to
//   where its action led, as the screen names it with lead(): the first control of the card that
//   appeared, the control that replaced it, the row added or the one after the row removed. What
//   the action led to that cannot take the focus itself is announced. Until the destination is on
//   screen a hidden control keeps the focus, taking no key but Tab (a deleted one leaves none), so
//   nothing else is spoken; a control that comes back as it was announces nothing;
// - a sheet closing gives the focus back to its opener, or to where the opener's action led when
//   the opener was replaced meanwhile;
// - Tab from a control that kept the focus that way moves on as usual.
//
// The screens' roots (the dashboard, the wizard's stage, the sheets) call keep() first in their
// focusNextPrevChild(), which Qt calls when it moves the focus away from a control that lost it.
namespace FocusKeeper {

// Where `control`'s action leads: `destination` is asked once the control (or what held it) is
// hidden or removed, or enabled again after it was busy; it returns the control that takes the
// focus, or nothing while the destination is not on screen yet (asked again as widgets show).
// For a control that comes back as it was, return the control itself. `announcement`, when
// given, is spoken once the focus is placed (what appeared, where that is not focusable itself).
// `context` is what the two use (the screen): once it is destroyed neither is called again and
// the action is dropped, as with a connection's context object.
using Destination = std::function<QWidget*()>;
void lead(QWidget* control, const QObject* context, Destination destination,
          std::function<QString()> announcement = {});

// An action started away from the control that has the focus (a menu command, its shortcut),
// with `control` the focus of its window then: the focus goes where the action leads, as for a
// control pressed with a lead (above), and a control that goes busy or away meanwhile hands the
// focus on only to there. Dropped when the focus moves on in the window meanwhile.
void startFrom(QWidget* control, const QObject* context, Destination destination,
               std::function<QString()> announcement = {});

// What a waiting action leads to may be on screen now although nothing was shown, hidden,
// enabled or disabled (a request the destination waited for ended): it is asked again.
void recheck();

// True when Qt is moving the focus off a control that was hidden or disabled (not a Tab or
// Backtab key press); the rule above is then applied and the caller returns true without moving
// the focus.
bool keep();

// `button` pressed by assistive technology (voice control, switch access, a screen reader's own
// Press) while the keyboard focus may be elsewhere: the press does what Space on the button does.
// The button takes the focus first (when it is a Tab stop of the active window), so the focus
// then goes where its action leads and what changes is spoken. Nothing when it is disabled.
void pressFromAssistiveTechnology(QAbstractButton* button);

// Gives the focus back to `control`, the control that opened a window which has closed over it
// (a confirmation the app opened while the control's action waited): at once, or once the
// control is enabled again when it is busy, or where its action led when it went meanwhile, as
// for a control that lost the focus. Dropped when the focus moves on in its window meanwhile.
// When `control` is its window itself (which holds the focus while an action waits for its
// destination), that action goes on.
void giveBack(QWidget* control);

// The first control inside `container` a person could reach with Tab: shown, enabled, taking Tab
// focus, in reading order. Nothing when there is none.
QWidget* firstControlIn(QWidget* container);

// The first control of the nearest part of the screen around `widget` that is still shown (its
// parent, else the parent's parent, up to the window): where the focus goes after a control whose
// part of the screen went away. Nothing when no such part has a control.
QWidget* firstControlAround(const QWidget* widget);

// Installs the rule for the application; idempotent; needs the QApplication. Installed with the
// keyboard activation (installKeyboardActivation()).
void install();

} // namespace FocusKeeper

} // namespace veltrune
