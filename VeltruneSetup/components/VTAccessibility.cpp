/*
 * Gives widgets the app's accessibility interfaces through one QAccessible factory that reads
 * dynamic properties on each widget. The helper functions below set a mode (hidden, element,
 * choice, disclosure) and a role. They then drop the widget's cached interface so that the factory
 * is asked again. A widget without a mode gets the app's button interface, a scroll area
 * interface, or a container that leaves decoration out of its children. Installing the factory
 * also sets up keyboard activation, and followReadingOrder rebuilds a tab chain in layout order.
 */
#include "VeltruneSetup/components/VTAccessibility.h"

#include "VeltruneSetup/components/AccessibleStateEvents.h"
#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/ScrollAreaAccessible.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTFocusRing.h"
#include "VeltruneSetup/components/VTRadioGroup.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusFrame>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QPointer>
#include <QSet>
#include <QWidget>

namespace veltrune {

namespace {

// A missing property reads as 0 through toInt(), which no mode uses, so 0 means the widget has no
// mode.
const char* const modeProperty = "vtAccessibility";
const char* const roleProperty = "vtAccessibleRole";
constexpr int modeHidden = 1;
constexpr int modeElement = 2;
constexpr int modeChoice = 3;
constexpr int modeDisclosure = 4;
const char* const valueProperty = "vtAccessibleValue";

// The spoken value given with setAccessibleValue(), if any.
QString valueOf(const QWidget* widget) {
    return widget->property(valueProperty).toString();
}

// A description that only repeats the name (a tooltip naming a symbol button, a value shown as
// the label's own text) says nothing more: none then.
QString descriptionBesides(const QString& description, const QString& name) {
    // Example: a button named "Copy" with the tooltip "Copy" reports no description, while the
    // tooltip "Copy the key" stays.
    return description == name ? QString() : description;
}

bool isDecoration(const QWidget* widget) {
    return widget->property(modeProperty).toInt() == modeHidden;
}

// The children assistive technology reaches: the child widgets Qt reports, less decoration.
QList<QWidget*> reachableChildren(const QWidget* widget) {
    QList<QWidget*> children;
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        // Windows, focus frames and menus are not reported as children, and neither are Qt's own
        // helper widgets, which the object names below pick out.
        if (!child || child->isWindow() || qobject_cast<QFocusFrame*>(child) || qobject_cast<QMenu*>(child)) continue;
        const QString name = child->objectName();
        if (name == QLatin1String("qt_rubberband") || name == QLatin1String("qt_qmainwindow_extended_splitter") ||
            name == QLatin1String("qt_spinbox_lineedit")) {
            continue;
        }
        if (isDecoration(child)) continue;
        children.append(child);
    }
    return children;
}

// A widget's ordinary interface, with decoration left out of its children.
class ContainerAccessible : public QAccessibleWidget {
public:
    explicit ContainerAccessible(QWidget* widget, QAccessible::Role role = QAccessible::Client)
        : QAccessibleWidget(widget, role) {}

    // The list is rebuilt on each call, so child(), childCount() and indexOfChild() agree as long
    // as the widget's children don't change between calls.
    int childCount() const override { return int(reachableChildren(widget()).size()); }
    QAccessibleInterface* child(int index) const override {
        const QList<QWidget*> children = reachableChildren(widget());
        if (index < 0 || index >= children.size()) return nullptr;
        return QAccessible::queryAccessibleInterface(children.at(index));
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child || !child->object()) return -1;
        // A child that is no widget, or one left out as decoration, is not in the list and gives
        // -1.
        return int(reachableChildren(widget()).indexOf(qobject_cast<QWidget*>(child->object())));
    }
};

// The app's buttons: a push button that can be pressed, whose busy spinner is decoration.
class ButtonAccessible : public ContainerAccessible {
public:
    explicit ButtonAccessible(VTButton* button) : ContainerAccessible(button, QAccessible::Button) {}

    VTButton* button() const { return static_cast<VTButton*>(widget()); }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // An empty accessible name falls back to the button's title.
            return name.isEmpty() ? button()->title() : name;
        }
        if (t == QAccessible::Value) {
            return valueOf(widget());
        }
        if (t == QAccessible::Description) {
            // The name is worked out first, so a description from the base that equals it is
            // dropped.
            return descriptionBesides(ContainerAccessible::text(t), text(QAccessible::Name));
        }
        return ContainerAccessible::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = ContainerAccessible::state();
        // Pressed, checkable and checked are read from the button at each query.
        s.pressed = button()->isDown();
        s.checkable = button()->isCheckable();
        s.checked = button()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        QStringList names;
        // A disabled button offers no press action and ignores every action sent to it.
        if (widget()->isEnabled()) names << pressAction();
        return names + ContainerAccessible::actionNames();
    }
    void doAction(const QString& action) override {
        if (!widget()->isEnabled()) return;
        if (action == pressAction()) {
            FocusKeeper::pressFromAssistiveTechnology(button());
            return;
        }
        ContainerAccessible::doAction(action);
    }
};

// A widget reported without children; decoration also reports itself invisible. A composite
// that computes its own name and availability is asked each time.
class LeafAccessible : public QAccessibleWidget {
public:
    LeafAccessible(QWidget* widget, QAccessible::Role role, bool decorative)
        : QAccessibleWidget(widget, role), m_decorative(decorative) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    // Hit tests stop at this widget, so nothing inside it is found by position either.
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Decoration comes first, then the editable-text role, then a composite's own enabled
        // state; at most one of the three applies.
        if (m_decorative) {
            s.invisible = true;
            s.focusable = false;
        } else if (role() == QAccessible::EditableText) {
            s.editable = true;
        } else if (const auto* composite = dynamic_cast<const AccessibleComposite*>(widget());
                   composite && !composite->accessibleEnabled()) {
            s.disabled = true;
            s.focusable = false;
        }
        return s;
    }

    QString text(QAccessible::Text t) const override {
        // Decoration reports every text empty, its name and description included.
        if (m_decorative) {
            return {};
        }
        if (t == QAccessible::Name) {
            // A composite's label replaces whatever accessible name the widget carries.
            if (const auto* composite = dynamic_cast<const AccessibleComposite*>(widget())) return composite->accessibleLabel();
        }
        if (t == QAccessible::Value) {
            const QVariant value = widget()->property("vtAccessibleValue");
            // Only a set value is reported; otherwise the base's value applies.
            if (value.isValid()) return value.toString();
        }
        if (t == QAccessible::Description) {
            return descriptionBesides(QAccessibleWidget::text(t), text(QAccessible::Name));
        }
        return QAccessibleWidget::text(t);
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // A field whose spoken text is its value: the text interface reads that value.
        if (type == QAccessible::TextInterface && !m_decorative && widget()->property("vtAccessibleValue").isValid()) {
            return static_cast<QAccessibleTextInterface*>(&m_valueText);
        }
        return QAccessibleWidget::interface_cast(type);
    }

private:
    // The read-only text of the widget's spoken value.
    class ValueText : public QAccessibleTextInterface {
    public:
        explicit ValueText(const LeafAccessible* owner) : m_owner(owner) {}

        // Read fresh on each call, so the interface follows the value without any update.
        QString value() const { return m_owner->widget()->property("vtAccessibleValue").toString(); }

        // The text is read-only: there is no selection, the caret sits at the end, and every
        // change request is ignored.
        void selection(int, int* start, int* end) const override { *start = *end = 0; }
        int selectionCount() const override { return 0; }
        void addSelection(int, int) override {}
        void removeSelection(int) override {}
        void setSelection(int, int, int) override {}
        int cursorPosition() const override { return int(value().size()); }
        void setCursorPosition(int) override {}
        // Example: with the value "abcdef", text(2, 5) gives "cde"; an end before the start gives
        // an empty string.
        QString text(int start, int end) const override { return value().mid(start, qMax(0, end - start)); }
        int characterCount() const override { return int(value().size()); }
        // Every character reports the whole widget's rectangle.
        QRect characterRect(int) const override { return m_owner->rect(); }
        int offsetAtPoint(const QPoint&) const override { return 0; }
        void scrollToSubstring(int, int) override {}
        QString attributes(int offset, int* start, int* end) const override {
            *start = 0;
            *end = characterCount();
            Q_UNUSED(offset);
            return {};
        }

    private:
        const LeafAccessible* m_owner;
    };

    bool m_decorative;
    // Declared after m_decorative and built from this, so the text interface lives exactly as long
    // as its LeafAccessible.
    ValueText m_valueText{this};
};

// A button pressed, toggled or activated by assistive technology is clicked, so that the screen
// does what it does for a click (a bare toggle() would change the check mark behind the screen's
// back).
class ClickableAccessible : public QAccessibleWidget {
public:
    ClickableAccessible(QAbstractButton* button, QAccessible::Role role) : QAccessibleWidget(button, role) {}

    QAbstractButton* button() const { return static_cast<QAbstractButton*>(widget()); }

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            const QString name = widget()->accessibleName();
            // An empty accessible name falls back to the button's text.
            return name.isEmpty() ? button()->text() : name;
        }
        if (t == QAccessible::Value) {
            return valueOf(widget());
        }
        if (t == QAccessible::Description) {
            return descriptionBesides(QAccessibleWidget::text(t), text(QAccessible::Name));
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override {
        QStringList names;
        if (widget()->isEnabled()) {
            names << pressAction();
            // A radio button also offers toggle, and both actions end in the same click.
            if (role() == QAccessible::RadioButton) names << toggleAction();
        }
        return names + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& action) override {
        if (action == pressAction() || action == toggleAction()) {
            // A disabled button swallows press and toggle without clicking.
            if (widget()->isEnabled()) button()->click();
            return;
        }
        QAccessibleWidget::doAction(action);
    }
};

// One choice among several: a radio button checked when chosen, or a button selected when chosen.
// Every choice can take focus from assistive technology, also one that is no Tab stop (a radio
// group's Tab stop is its chosen button).
class ChoiceAccessible : public ClickableAccessible {
public:
    using ClickableAccessible::ClickableAccessible;

    QStringList actionNames() const override {
        QStringList names = ClickableAccessible::actionNames();
        // The base's names come first; set focus is added once, and only while the button is
        // enabled.
        if (widget()->isEnabled() && !names.contains(setFocusAction())) names << setFocusAction();
        return names;
    }
    void doAction(const QString& action) override {
        if (action == setFocusAction()) {
            if (widget()->isEnabled()) widget()->setFocus(Qt::OtherFocusReason);
            return;
        }
        ClickableAccessible::doAction(action);
    }

    QAccessible::State state() const override {
        QAccessible::State s = ClickableAccessible::state();
        // Focusable follows enabled alone, whatever the focus policy says, so a radio that is not
        // the group's Tab stop still counts as focusable.
        s.focusable = widget()->isEnabled();
        s.pressed = button()->isDown();
        // A radio reports checked. Any other choice reports selected instead and is never
        // checkable, so a chip reads as selected rather than checked.
        if (role() == QAccessible::RadioButton) {
            s.checkable = true;
            s.checked = button()->isChecked();
        } else {
            s.checkable = false;
            s.checked = false;
            s.selectable = true;
            s.selected = button()->isChecked();
        }
        return s;
    }
};

// A button that opens and closes a section: expandable, and expanded or collapsed.
class DisclosureAccessible : public ClickableAccessible {
public:
    explicit DisclosureAccessible(QAbstractButton* button) : ClickableAccessible(button, QAccessible::Button) {}

    // Opened or closed as with Space on it (a choice pressed this way leaves the focus alone).
    void doAction(const QString& action) override {
        // Only press goes to FocusKeeper; toggle and the other actions take the base's path, where
        // toggle clicks.
        if (action == pressAction()) {
            FocusKeeper::pressFromAssistiveTechnology(button());
            return;
        }
        ClickableAccessible::doAction(action);
    }

    QAccessible::State state() const override {
        QAccessible::State s = ClickableAccessible::state();
        s.checkable = false;
        s.checked = false;
        s.expandable = true;
        // The checked state is the open state: checked means expanded and unchecked means
        // collapsed, never both.
        s.expanded = button()->isChecked();
        s.collapsed = !button()->isChecked();
        return s;
    }
};

// Qt calls the factory with the object's class name, then with each base class's name, until an
// interface comes back; nullptr leaves the name to Qt's own interfaces or the next base. The mode
// checks come first, so they win over every rule below them.
QAccessibleInterface* factory(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget) {
        return nullptr;
    }
    const int mode = widget->property(modeProperty).toInt();
    if (mode == modeHidden) {
        return new LeafAccessible(widget, QAccessible::NoRole, true);
    }
    if (mode == modeElement) {
        return new LeafAccessible(widget, QAccessible::Role(widget->property(roleProperty).toInt()), false);
    }
    if (mode == modeChoice || mode == modeDisclosure) {
        // A choice or disclosure mode on a widget that is no QAbstractButton is ignored, and the
        // rules below decide.
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (mode == modeDisclosure) return new DisclosureAccessible(button);
            return new ChoiceAccessible(button, QAccessible::Role(widget->property(roleProperty).toInt()));
        }
    }
    if (auto* button = qobject_cast<VTButton*>(widget)) {
        return new ButtonAccessible(button);
    }
    // A scroll area (a page, the wizard's body) that no more particular interface claimed: one
    // that answers an index past its children with no child.
    if (className == QLatin1String("QScrollArea") || className == QLatin1String("QAbstractScrollArea")) {
        return new ScrollAreaAccessible(static_cast<QAbstractScrollArea*>(widget));
    }
    // A widget without an interface of its own reaches this base class last: the ordinary one,
    // less its decoration.
    if (className == QLatin1String("QWidget")) {
        // Every widget class descends from QWidget, so this catches any widget nothing else
        // claimed.
        return new ContainerAccessible(widget);
    }
    return nullptr;
}

// Return and Enter press the focused button, as everywhere on the desktop; a window's default
// action (a shortcut on Return) then takes Return only when focus is in a field or on no button.
class ReturnPressesFocusedButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Accepting ShortcutOverride makes Qt deliver Return to the button as a key press instead
        // of firing a shortcut bound to Return; other events pass through.
        if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
            return false;
        }
        auto* button = qobject_cast<QAbstractButton*>(watched);
        // Installed on the application, the filter sees every object's events. It acts only for
        // the focused button, and only while that button is enabled and visible.
        if (!button || button != QApplication::focusWidget() || !button->isEnabled() || !button->isVisible()) {
            return false;
        }
        event->accept();
        // The override event only claims the key. The click comes on the key press, once, and
        // auto-repeats are consumed without clicking again.
        if (event->type() == QEvent::KeyPress && !key->isAutoRepeat()) {
            button->click();
        }
        return true;
    }
};

} // namespace

void installKeyboardActivation() {
    VTFocusRing::install();
    FocusKeeper::install();
    // The static QPointer keeps one filter per application object; the filter is parented to the
    // application, so a later application gets a new one. Without a widget application nothing is
    // installed.
    static QPointer<QObject> filter;
    if (filter || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return;
    }
    filter = new ReturnPressesFocusedButton(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(filter);
}

void installAccessibilityFactory() {
    // The static's initializer runs once, so the factory is installed only once however often this
    // is called; keyboard activation is still requested on every call.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
    installKeyboardActivation();
}

void hideFromAccessibility(QWidget* widget) {
    installAccessibilityFactory();
    // The property alone changes nothing until the cached interface is dropped, hence the refresh
    // after it.
    widget->setProperty(modeProperty, modeHidden);
    refreshAccessibility(widget);
}

void makeAccessibilityElement(QWidget* widget, QAccessible::Role role) {
    installAccessibilityFactory();
    widget->setProperty(modeProperty, modeElement);
    widget->setProperty(roleProperty, int(role));
    refreshAccessibility(widget);
}

void setAccessibleValue(QWidget* widget, const QString& value) {
    installAccessibilityFactory();
    // Nothing is sent when both the value and the description already hold this text.
    if (valueOf(widget) == value && widget->accessibleDescription() == value) {
        return;
    }
    // An empty value clears the property, so LeafAccessible then reports the base's value and no
    // text interface.
    widget->setProperty(valueProperty, value.isEmpty() ? QVariant() : QVariant(value));
    // Announces the description's change on its own.
    widget->setAccessibleDescription(value);
    // The value change goes out as its own event, after the description's.
    QAccessibleValueChangeEvent event(widget, value);
    QAccessible::updateAccessibility(&event);
}

QString accessibleValue(const QWidget* widget) {
    return valueOf(widget);
}

void makeAccessibleChoice(QAbstractButton* button, QAccessible::Role role) {
    installAccessibilityFactory();
    button->setProperty(modeProperty, modeChoice);
    button->setProperty(roleProperty, int(role));
    refreshAccessibility(button);
    // The screen's state and the spoken one move together, whoever changes the choice. A radio
    // button's checked state is announced by the button itself; a chip's selected state here.
    if (role != QAccessible::RadioButton) {
        // The button is the connection's context, so the connection goes with it; each toggle
        // reports the selected state as changed.
        QObject::connect(button, &QAbstractButton::toggled, button, [button](bool) {
            QAccessible::State changed;
            changed.selected = true;
            announceStateChange(button, changed);
        });
    }
}

void makeAccessibleDisclosure(QAbstractButton* button) {
    installAccessibilityFactory();
    button->setProperty(modeProperty, modeDisclosure);
    refreshAccessibility(button);
    QObject::connect(button, &QAbstractButton::toggled, button, [button](bool) {
        QAccessible::State changed;
        changed.expanded = true;
        // Both flags mark states that changed, since a toggle turns one on and the other off.
        changed.collapsed = true;
        announceStateChange(button, changed);
    });
}

namespace {

// Declared ahead because it and collectLayout call each other.
void collectInReadingOrder(QWidget* widget, QList<QWidget*>& out);

void collectLayout(QLayout* layout, QList<QWidget*>& out, QSet<QWidget*>& seen) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* child = item->widget()) {
            // Marks the widgets the layout placed, so that the loop over children skips them
            // rather than visit them twice.
            seen.insert(child);
            collectInReadingOrder(child, out);
        } else if (QLayout* inner = item->layout()) {
            collectLayout(inner, out, seen);
        }
    }
}

void collectInReadingOrder(QWidget* widget, QList<QWidget*>& out) {
    // A widget joins the order if Tab reaches it, or if it is in a radio group (where only the
    // chosen button is a Tab stop). A focus proxy taking its focus keeps it out.
    if (((widget->focusPolicy() & Qt::TabFocus) || isInRadioGroup(widget)) && !widget->focusProxy()) {
        out.append(widget);
    }
    QSet<QWidget*> seen;
    if (QLayout* layout = widget->layout()) {
        collectLayout(layout, out, seen);
    }
    // Children that no layout placed follow in children() order; windows and a spin box's inner
    // line edit are skipped.
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || seen.contains(child) || child->isWindow() ||
            child->objectName() == QLatin1String("qt_spinbox_lineedit")) {
            continue;
        }
        collectInReadingOrder(child, out);
    }
}

} // namespace

// The root itself is not part of the order; its layout's widgets come first, then its other
// children.
void followReadingOrder(QWidget* root) {
    QList<QWidget*> order;
    QSet<QWidget*> seen;
    if (QLayout* layout = root->layout()) {
        collectLayout(layout, order, seen);
    }
    for (QObject* object : root->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child && !seen.contains(child) && !child->isWindow()) collectInReadingOrder(child, order);
    }
    // setTabOrder is called only where the chain differs. Example: for the order A, B, C with A
    // already followed by B in the focus chain, only B and C are linked.
    for (int i = 1; i < order.size(); ++i) {
        if (order[i - 1]->nextInFocusChain() != order[i]) {
            QWidget::setTabOrder(order[i - 1], order[i]);
        }
    }
}

void clearAccessibilityMode(QWidget* widget) {
    widget->setProperty(modeProperty, QVariant());
    widget->setProperty(roleProperty, QVariant());
    // With the properties gone, the factory's later rules decide the interface again.
    refreshAccessibility(widget);
}

void refreshAccessibility(QWidget* widget) {
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget)) {
        // Deleting the cached interface makes the next query call the factory afresh, so the new
        // properties are read.
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

bool isHiddenFromAccessibility(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const int mode = w->property(modeProperty).toInt();
        // An element stands as one leaf, so everything inside it is hidden as well, though the
        // element itself is not. Example: a label inside an element is hidden; the element is
        // hidden only if it or an ancestor is decoration, or an ancestor is an element.
        if (mode == modeHidden || (mode == modeElement && w != widget)) {
            return true;
        }
    }
    return false;
}

} // namespace veltrune
