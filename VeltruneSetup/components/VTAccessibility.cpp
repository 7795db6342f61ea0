#include "VeltruneSetup/components/VTAccessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace veltrune {

namespace {

const char* const modeProperty = "vtAccessibility";
const char* const roleProperty = "vtAccessibleRole";
constexpr int modeHidden = 1;
constexpr int modeElement = 2;

// A widget reported without children; decoration also reports itself invisible.
class LeafAccessible : public QAccessibleWidget {
public:
    LeafAccessible(QWidget* widget, QAccessible::Role role, bool decorative)
        : QAccessibleWidget(widget, role), m_decorative(decorative) {}

    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (m_decorative) {
            s.invisible = true;
            s.focusable = false;
        }
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (m_decorative) {
            return {};
        }
        if (t == QAccessible::Value) {
            const QVariant value = widget()->property("vtAccessibleValue");
            if (value.isValid()) return value.toString();
        }
        return QAccessibleWidget::text(t);
    }

private:
    bool m_decorative;
};

QAccessibleInterface* factory(const QString&, QObject* object) {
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
    return nullptr;
}

} // namespace

void installAccessibilityFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    Q_UNUSED(installed);
}

void hideFromAccessibility(QWidget* widget) {
    installAccessibilityFactory();
    widget->setProperty(modeProperty, modeHidden);
    refreshAccessibility(widget);
}

void makeAccessibilityElement(QWidget* widget, QAccessible::Role role) {
    installAccessibilityFactory();
    widget->setProperty(modeProperty, modeElement);
    widget->setProperty(roleProperty, int(role));
    refreshAccessibility(widget);
}

void clearAccessibilityMode(QWidget* widget) {
    widget->setProperty(modeProperty, QVariant());
    widget->setProperty(roleProperty, QVariant());
    refreshAccessibility(widget);
}

void refreshAccessibility(QWidget* widget) {
    if (QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget)) {
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(iface));
    }
}

bool isHiddenFromAccessibility(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const int mode = w->property(modeProperty).toInt();
        if (mode == modeHidden || (mode == modeElement && w != widget)) {
            return true;
        }
    }
    return false;
}

} // namespace veltrune
