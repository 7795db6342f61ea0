#pragma once

#include "tests/app/AccessibleApp.h"
#include "tests/app/SpokenEvents.h"

#include <QString>
#include <QStringList>

namespace veltrune::test {

// Where the focus should be after an action: one of the roles (any, when none is given), with
// one of the names (a name ending in "*" matches every name that starts with the rest; one
// between two "*", every name that contains it; any name, when none is given).
struct FocusTarget {
    QStringList roles;
    QStringList names;

    bool matches(const AccessibleElement& element) const;
    bool matches(const QString& role, const QString& name) const;
    QString describe() const;
};

// What the walk asserts after each action it presses, as a person at the keyboard and a screen
// reader meet it:
//   (a) the focus is on a visible, enabled control inside the window in front (not nothing, not
//       the window itself, not a control that is hidden);
//   (b) it is not a permission switch or a destructive button, unless the action led there;
//   (c) what appeared or changed was spoken: `spoken` was heard (an announcement, the control
//       that took the focus, or a focused control's new name); "!alert": an announcement was;
//       empty: something was;
// and that the focus is where the row says. Waits for the focus and the speech (up to
// `timeoutMs`), never for a fixed time. Returns what failed, with what the focus was on and what
// was heard; empty when all holds.
QString checkAfterAction(AccessibleApp& app, SpokenEvents& spoken, const FocusTarget& target,
                         const QString& spokenText, int timeoutMs);

// What has the keyboard focus now, as the screen reader last heard it: of the elements that say
// they are focused, the one the last focus event named; else a control before a list row, a
// list row before a list, a list before anything else (a list's current row and a dialog's
// panel can keep saying "focused" after the focus moved on).
std::optional<AccessibleElement> currentFocus(AccessibleApp& app, const SpokenEvents& spoken);

// Whether a screen-reader user would take the element for a permission switch or a button that
// ends, removes or grants something.
bool isPermissionOrDestructive(const AccessibleElement& element);
bool isPermissionOrDestructive(const QString& role, const QString& name);

// "role 'name'" of an element, or "nothing".
QString describeElement(const std::optional<AccessibleElement>& element);

} // namespace veltrune::test
