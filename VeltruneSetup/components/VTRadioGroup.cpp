/*
 * Gives a list of buttons desktop radio-group keyboard behaviour through one hidden event-filter
 * object owned by the first button. The filter watches every member's key presses and focus-outs.
 * An arrow key picks the next enabled, visible neighbour in list order, clicks it and moves the
 * focus there. placeTabStop gives the Tab focus bit to the checked button, or to the first one
 * while none is checked, and re-runs on each toggle and focus-out. Members carry a dynamic
 * property so isInRadioGroup can recognise them later.
 */
#include "VeltruneSetup/components/VTRadioGroup.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>

namespace veltrune {

namespace {

// Set to true on each member and read back as a bool, so a widget that was never grouped reads
// false.
const char* const memberProperty = "vtRadioGroupMember";

class RadioGroupKeys : public QObject {
public:
    // m_clickFocus is kept parallel to m_buttons: entry i records button i's original click-focus
    // bit.
    RadioGroupKeys(const QList<QAbstractButton*>& buttons, QObject* parent) : QObject(parent) {
        for (QAbstractButton* button : buttons) {
            m_buttons.append(button);
            button->setProperty(memberProperty, true);
            // Clicks keep whatever focus rule the button had; only the Tab stop moves.
            m_clickFocus.append(button->focusPolicy() & Qt::ClickFocus);
            button->installEventFilter(this);
            // Any change of checked state moves the Tab stop, whether it comes from the mouse,
            // from code or from the arrow keys.
            connect(button, &QAbstractButton::toggled, this, &RadioGroupKeys::placeTabStop);
        }
        // Run once here so the Tab stop is right before any button toggles.
        placeTabStop();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusOut) {
            // Qt's own exclusive buttons make the focused one the Tab stop; it is the chosen one.
            placeTabStop();
            // Returning false lets the button still handle its own focus-out.
            return false;
        }
        if (event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        // Shift, Ctrl or Alt with an arrow is left to other handlers; arrows on the keypad still
        // count.
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // In right-to-left layouts Left moves forward in list order and Right moves backward; Up
        // and Down ignore the direction.
        const bool rightToLeft = button && button->layoutDirection() == Qt::RightToLeft;
        int step = 0;
        switch (key->key()) {
        case Qt::Key_Up: step = -1; break;
        case Qt::Key_Down: step = 1; break;
        case Qt::Key_Left: step = rightToLeft ? 1 : -1; break;
        case Qt::Key_Right: step = rightToLeft ? -1 : 1; break;
        default: return false;
        }
        // Every arrow key is consumed, even when no neighbour qualifies, so the button itself
        // never sees it.
        choose(neighbour(button, step), step);
        return true;
    }

private:
    // Tries the other count-1 buttons in turn, wrapping round the ends. Example with 4 buttons, at
    // 0 and step -1: i=1 gives ((0-1)%4+4)%4 = 3, then 2, then 1. Destroyed, disabled and hidden
    // buttons are skipped. Returns nullptr when `from` is not in the list or nothing qualifies.
    QAbstractButton* neighbour(QAbstractButton* from, int step) const {
        const int count = int(m_buttons.size());
        const int at = int(m_buttons.indexOf(from));
        for (int i = 1; at >= 0 && i < count; ++i) {
            QAbstractButton* candidate = m_buttons[((at + step * i) % count + count) % count];
            if (candidate && candidate->isEnabled() && candidate->isVisible()) return candidate;
        }
        return nullptr;
    }

    void choose(QAbstractButton* target, int step) {
        if (!target) return;
        // Chosen first, so that it is the group's Tab stop when the focus arrives: the focus
        // ring (drawn around Tab stops only) then follows it.
        QPointer<QAbstractButton> alive(target);
        // click() also runs the button's clicked handlers, and they may destroy it; the QPointer
        // guards the steps after it.
        if (!target->isChecked()) target->click();
        if (!alive) return;
        placeTabStop();
        // Moving backward reports Backtab as the reason, and moving forward reports Tab.
        alive->setFocus(step < 0 ? Qt::BacktabFocusReason : Qt::TabFocusReason);
    }

    // The stop is the first live checked button, or else the first list entry. Each policy is the
    // recorded click bit, plus TabFocus for the stop only. It is written only when it differs.
    void placeTabStop() {
        QAbstractButton* stop = nullptr;
        for (const QPointer<QAbstractButton>& button : m_buttons) {
            if (button && button->isChecked()) {
                stop = button;
                break;
            }
        }
        if (!stop && !m_buttons.isEmpty()) stop = m_buttons.first();
        for (int i = 0; i < m_buttons.size(); ++i) {
            QAbstractButton* button = m_buttons[i];
            if (!button) continue;
            const Qt::FocusPolicy policy = Qt::FocusPolicy(m_clickFocus[i] | (button == stop ? Qt::TabFocus : 0));
            if (button->focusPolicy() != policy) button->setFocusPolicy(policy);
        }
    }

    // A QPointer entry turns null when its button is destroyed. Entries are never removed, so the
    // indices stay aligned with m_clickFocus.
    QList<QPointer<QAbstractButton>> m_buttons;
    QList<int> m_clickFocus;
};

} // namespace

bool isInRadioGroup(const QWidget* widget) {
    // `widget` must not be null.
    return widget->property(memberProperty).toBool();
}

void makeRadioGroup(const QList<QAbstractButton*>& buttons) {
    if (buttons.isEmpty()) return;
    // The filter is a QObject child of the first button, so it lives as long as that button does.
    // No handle is returned.
    new RadioGroupKeys(buttons, buttons.first());
}

} // namespace veltrune
