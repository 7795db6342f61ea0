#include "VeltruneSetup/components/FocusKeeper.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTAnnounce.h"
#include "VeltruneSetup/components/VTRadioGroup.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <vector>

namespace veltrune {

namespace {

struct Lead {
    // What destination and announcement use; gone, the lead is dropped unasked.
    QPointer<const QObject> context;
    FocusKeeper::Destination destination;
    std::function<QString()> announcement;
};

// The lead a screen named for a control, kept on the control as a child object.
class LeadHolder : public QObject {
public:
    LeadHolder(QWidget* control, Lead lead) : QObject(control), m_lead(std::move(lead)) {
        setObjectName(QStringLiteral("vtFocusLead"));
    }
    const Lead& lead() const { return m_lead; }
    void setLead(Lead lead) { m_lead = std::move(lead); }

private:
    Lead m_lead;
};

LeadHolder* holderOf(const QWidget* widget) {
    return widget->findChild<LeadHolder*>(QStringLiteral("vtFocusLead"), Qt::FindDirectChildrenOnly);
}

bool canTakeFocus(const QWidget* widget) {
    return widget && widget->isVisible() && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus;
}

// Without a lead: the control itself once it is back; when it is gone for good (deleted), the
// first control of the nearest part of the screen still shown around it.
Lead fallbackLead(QWidget* control) {
    QPointer<QWidget> self(control);
    QPointer<QWidget> parent(control->parentWidget());
    return Lead{QCoreApplication::instance(),
                [self, parent]() -> QWidget* {
                    if (self) return canTakeFocus(self) ? self.data() : nullptr;
                    if (!parent) return nullptr;
                    if (parent->isVisible()) {
                        if (QWidget* first = FocusKeeper::firstControlIn(parent)) return first;
                    }
                    return FocusKeeper::firstControlAround(parent);
                },
                {}};
}

// The action whose control lost (or may lose) the focus, until the focus is placed.
struct Action {
    QPointer<QWidget> control;
    QPointer<QWidget> window;
    Lead lead;
    // The control lost the focus (or could not keep it): the focus goes where the lead says.
    bool waiting = false;
    // Pressed with the mouse: the focus is placed as for the mouse (no ring, no scrolling) and
    // nothing is announced.
    bool byMouse = false;
};

// One action per window: the page under a sheet keeps its opener's action while the sheet has
// one of its own.
class Keeper : public QObject {
public:
    explicit Keeper(QObject* parent) : QObject(parent) {
        connect(qApp, &QApplication::focusChanged, this, &Keeper::focusChanged);
    }

    void started(QWidget* control) {
        if (const LeadHolder* holder = holderOf(control)) start(control, holder->lead());
    }

    void start(QWidget* control, Lead lead) {
        Action& action = actionOf(control->window());
        action = Action{control, control->window(), std::move(lead), false, m_mousePressed == control};
    }

    void giveBack(QWidget* control) {
        QWidget* window = control->window();
        if (!window) return;
        if (control == window) {
            // The window held the focus for an action waiting under the window that closed: that
            // action decides, now that its window is back (its destination may be there).
            recheck();
            return;
        }
        wait(control);
    }

    void recheck() {
        if (!m_actions.empty()) queueResolve();
    }

    bool keep() {
        QWidget* focus = QApplication::focusWidget();
        // No window at the front (one closed, the next not yet activated): Qt is moving the focus
        // of a window in the back, whose pressed control went busy or away meanwhile.
        if (!focus) focus = controlOfWindowInTheBack();
        if (!focus) return false;
        if (focus->isEnabled() && focus->isVisible()) return false;
        // A Tab press from a control that kept the focus: it moves on as usual.
        if (m_tabPress) return false;
        m_kept = focus;
        wait(focus);
        return true;
    }

    void pressFromAssistiveTechnology(QAbstractButton* button) {
        // As Space on the button would: the button has the focus when it is pressed, so that its
        // action leads the focus on and what changes is spoken.
        m_mousePressed = nullptr;
        if (button->isVisible() && (button->focusPolicy() & Qt::TabFocus) && button->window()->isActiveWindow()) {
            button->setFocus(Qt::OtherFocusReason);
        }
        button->click();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A Tab or Backtab press is delivered as one key press, passed on from a control that
        // takes no key (a disabled one) to its parents, straight into the focus move that asks
        // keep(); any other event ends it.
        if (event->type() == QEvent::KeyPress) {
            m_tabPress = isTabPress(static_cast<QKeyEvent*>(event));
        } else if (m_tabPress) {
            m_tabPress = false;
        }
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) {
            m_mousePressed = qobject_cast<QWidget*>(watched);
        } else if (event->type() == QEvent::KeyPress || event->type() == QEvent::Shortcut) {
            m_mousePressed = nullptr;
        }
        if (isKeyToHiddenControl(watched, event)) {
            // A control that keeps the focus while hidden takes no key but Tab and Backtab (which
            // move the focus on); Qt's shortcuts still see the key first.
            return true;
        }
        if (m_actions.empty()) return false;
        switch (event->type()) {
        case QEvent::Hide:
            for (Action& action : m_actions) {
                // The control of a window in the back (under a sheet) went away: that window
                // gets the focus back where the action led.
                if (!action.waiting && action.control && !action.control->isVisible() && action.window &&
                    action.window->focusWidget() == action.control) {
                    action.waiting = true;
                    queueResolve();
                }
            }
            break;
        case QEvent::Show:
        case QEvent::EnabledChange:
            // What an action leads to may have appeared, or its control come back.
            queueResolve();
            break;
        case QEvent::WindowActivate:
            // A window coming back to the front: the focus goes where the action led before Qt
            // gives the window its first control; while that is not on screen yet, to the window.
            for (Action& action : m_actions) {
                if (action.window != watched) continue;
                // Its control lost the window's focus while the window was in the back (its part
                // of the screen disabled, replaced or removed, which tells nobody): the action
                // decides now.
                if (!action.waiting &&
                    (!action.control || action.window->focusWidget() != action.control || !canTakeFocus(action.control))) {
                    action.waiting = true;
                }
                if (!action.waiting) continue;
                QPointer<QWidget> window = action.window;
                resolve();
                if (window && hasAction(window)) {
                    QWidget* focus = window->focusWidget();
                    if (!focus || !focus->isVisible()) window->setFocus(Qt::OtherFocusReason);
                }
                break;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    QWidget* controlOfWindowInTheBack() const {
        for (const Action& action : m_actions) {
            QWidget* control = action.control;
            if (control && action.window && action.window->focusWidget() == control &&
                (!control->isEnabled() || !control->isVisible())) {
                return control;
            }
        }
        return nullptr;
    }

    static bool isTabPress(const QKeyEvent* key) {
        return (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
               !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    }

    bool isKeyToHiddenControl(QObject* watched, QEvent* event) const {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::KeyRelease) ||
            !m_kept || watched != m_kept || m_kept->isVisible()) {
            return false;
        }
        const int key = static_cast<QKeyEvent*>(event)->key();
        return key != Qt::Key_Tab && key != Qt::Key_Backtab;
    }

    Action& actionOf(QWidget* window) {
        for (Action& action : m_actions) {
            if (action.window == window) return action;
        }
        m_actions.push_back(Action{nullptr, window, {}, false, false});
        return m_actions.back();
    }
    bool hasAction(const QWidget* window) const {
        for (const Action& action : m_actions) {
            if (action.window == window) return true;
        }
        return false;
    }
    void drop(const QWidget* window) {
        std::erase_if(m_actions, [window](const Action& action) { return !action.window || action.window == window; });
    }

    // `control` cannot hold the focus any more: its action (or its own lead) decides where the
    // focus goes.
    void wait(QWidget* control) {
        Action& action = actionOf(control->window());
        if (action.control != control) {
            const LeadHolder* holder = nullptr;
            for (QWidget* w = control; w && !holder && !w->isWindow(); w = w->parentWidget()) holder = holderOf(w);
            action = Action{control, control->window(), holder ? holder->lead() : fallbackLead(control), false,
                            m_mousePressed == control};
        }
        action.waiting = true;
        queueResolve();
    }

    void focusChanged(QWidget* old, QWidget* now) {
        if (!now) {
            // The focus was cleared: the control deleted, or its parent disabled. (Its window
            // only going to the back, with no other window at the front yet, keeps it as the
            // window's focus: the action goes on.)
            bool led = false;
            for (Action& action : m_actions) {
                if (old && old == action.control && old->window()->focusWidget() != old) {
                    action.waiting = true;
                    led = true;
                    queueResolve();
                }
            }
            // A part of the screen around the control was disabled while busy (a code being
            // checked): the control keeps its place and gets the focus back once it is enabled,
            // so that what is typed next lands there.
            if (!led && old && !old->isWindow() && old->isVisible() && !old->isEnabled()) wait(old);
            return;
        }
        for (const Action& action : m_actions) {
            // The window itself holds the focus while the destination is not on screen yet.
            if (now->window() == action.window && now != action.control && now != action.window) {
                // Moved on (by the person, or placed): the action no longer decides.
                drop(action.window);
                break;
            }
        }
    }

    void queueResolve() {
        if (m_queued) return;
        m_queued = true;
        QTimer::singleShot(0, this, [this] {
            m_queued = false;
            resolve();
        });
    }

    void resolve() {
        std::erase_if(m_actions, [](const Action& action) { return !action.window || !action.lead.context; });
        // Placing the focus changes the list: start over after each.
        for (bool again = true; again;) {
            again = false;
            for (Action& action : m_actions) {
                if (resolve(action)) {
                    again = true;
                    break;
                }
            }
        }
    }

    // Places the focus for `action` when its destination is on screen; true when it is done
    // (the action is then gone).
    bool resolve(Action& action) {
        QWidget* window = action.window;
        QWidget* focus = window->focusWidget();
        if (!action.waiting) {
            // The control still has the focus, and what its action led to appeared (a folder
            // row added while the add button stayed as it was): the focus goes there.
            if (!action.control || focus != action.control || !canTakeFocus(focus) || !action.lead.destination) {
                return false;
            }
            QWidget* destination = action.lead.destination();
            if (destination == action.control || !canTakeFocus(destination) || destination->window() != window) {
                return false;
            }
            return place(action, destination);
        }
        // Moved on meanwhile (the window itself holds the focus only while the action waits).
        if (focus && focus != action.control && focus != window && canTakeFocus(focus)) {
            drop(window);
            return true;
        }
        // Busy: the control keeps the focus until it is enabled again.
        if (action.control && action.control->isVisible() && !action.control->isEnabled()) return false;
        QWidget* destination = action.lead.destination ? action.lead.destination() : nullptr;
        if (!destination && canTakeFocus(action.control)) destination = action.control;
        if (!canTakeFocus(destination) || destination->window() != window) return false;
        return place(action, destination);
    }

    bool place(Action& action, QWidget* destination) {
        QWidget* window = action.window;
        const std::function<QString()> announcement = action.lead.announcement;
        const bool byMouse = action.byMouse;
        const QWidget* pressed = action.control;
        drop(window);
        if (m_kept && m_kept->window() == window) m_kept = nullptr;
        // The window's own record may already name it (a busy control Qt could not give the
        // focus to when its window came back): it is placed all the same.
        if (window->focusWidget() != destination || (window->isActiveWindow() && !destination->hasFocus())) {
            destination->setFocus(byMouse ? Qt::MouseFocusReason : Qt::OtherFocusReason);
        }
        // A control that came back as it was says nothing new.
        if (announcement && !byMouse && destination != pressed) {
            const QString text = announcement();
            if (!text.isEmpty()) VTAnnounce::post(text, AnnouncementPriority::medium);
        }
        return true;
    }

    std::vector<Action> m_actions;
    QPointer<QWidget> m_kept;
    // The widget the last mouse press went to, until a key is pressed.
    QPointer<QWidget> m_mousePressed;
    // A Tab or Backtab key press is being delivered.
    bool m_tabPress = false;
    bool m_queued = false;
};

QPointer<Keeper> g_keeper;

} // namespace

namespace FocusKeeper {

void install() {
    if (g_keeper || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    g_keeper = new Keeper(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(g_keeper);
}

void lead(QWidget* control, const QObject* context, Destination destination, std::function<QString()> announcement) {
    install();
    Lead lead{context, std::move(destination), std::move(announcement)};
    if (LeadHolder* holder = holderOf(control)) {
        holder->setLead(std::move(lead));
        return;
    }
    new LeadHolder(control, std::move(lead));
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
        QObject::connect(button, &QAbstractButton::clicked, button, [button] {
            if (g_keeper) g_keeper->started(button);
        });
    }
}

void startFrom(QWidget* control, const QObject* context, Destination destination,
               std::function<QString()> announcement) {
    install();
    if (!g_keeper || !control || !control->window()) return;
    g_keeper->start(control, Lead{context, std::move(destination), std::move(announcement)});
}

void recheck() {
    if (g_keeper) g_keeper->recheck();
}

bool keep() {
    return g_keeper && g_keeper->keep();
}

void pressFromAssistiveTechnology(QAbstractButton* button) {
    install();
    if (!button || !button->isEnabled()) return;
    if (g_keeper) {
        g_keeper->pressFromAssistiveTechnology(button);
    } else {
        button->click();
    }
}

void giveBack(QWidget* control) {
    install();
    if (g_keeper && control) g_keeper->giveBack(control);
}

QWidget* firstControlAround(const QWidget* widget) {
    if (!widget) return nullptr;
    for (QWidget* w = widget->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (!w->isVisible()) continue;
        if (QWidget* first = firstControlIn(w)) return first;
    }
    return nullptr;
}

QWidget* firstControlIn(QWidget* container) {
    if (!container) return nullptr;
    followReadingOrder(container);
    QWidget* window = container->window();
    QWidget* widget = window;
    for (int guard = 0; guard < 10000; ++guard) {
        widget = widget->nextInFocusChain();
        if (!widget || widget == window) break;
        if (!container->isAncestorOf(widget)) continue;
        if (!canTakeFocus(widget) || !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy()) continue;
        if (isInRadioGroup(widget)) {
            const auto* button = qobject_cast<const QAbstractButton*>(widget);
            if (button && !button->isChecked()) continue;
        }
        return widget;
    }
    return nullptr;
}

} // namespace FocusKeeper

} // namespace veltrune
