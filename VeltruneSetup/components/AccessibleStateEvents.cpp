#include "VeltruneSetup/components/AccessibleStateEvents.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QWidget>

namespace veltrune {

namespace {

// The connection the desktop's bridge keeps to the accessibility bus (it names it "a11y"), so that
// the events come from the application a screen reader knows; not connected while no assistive
// technology has turned the bridge on.
QDBusConnection accessibilityBus() {
    return QDBusConnection(QStringLiteral("a11y"));
}

// One "object:state-changed:<state>" event for the element behind `iface`.
void sendStateChanged(QDBusConnection& bus, QAccessibleInterface* iface, const QString& state, bool on) {
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") + QString::number(QAccessible::uniqueId(iface));
    QDBusMessage signal = QDBusMessage::createSignal(path, QStringLiteral("org.a11y.atspi.Event.Object"),
                                                     QStringLiteral("StateChanged"));
    QDBusArgument application;
    application.beginStructure();
    application << bus.baseService() << QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"));
    application.endStructure();
    signal << state << int(on ? 1 : 0) << 0 << QVariant::fromValue(QDBusVariant(0)) << QVariant::fromValue(application);
    bus.send(signal);
}

} // namespace

void announceStateChange(QWidget* widget, QAccessible::State changed) {
    QAccessibleStateChangeEvent event(widget, changed);
    QAccessible::updateAccessibility(&event);
    if (!QAccessible::isActive()) {
        return;
    }
    QDBusConnection bus = accessibilityBus();
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
    if (!bus.isConnected() || !iface || !iface->isValid()) {
        return;
    }
    const QAccessible::State now = iface->state();
    if (changed.expanded || changed.collapsed) {
        sendStateChanged(bus, iface, QStringLiteral("expanded"), now.expanded);
        sendStateChanged(bus, iface, QStringLiteral("collapsed"), now.collapsed);
    }
    if (changed.selected) {
        sendStateChanged(bus, iface, QStringLiteral("selected"), now.selected);
    }
}

} // namespace veltrune
