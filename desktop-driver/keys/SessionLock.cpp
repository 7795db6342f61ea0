#include "desktop-driver/keys/SessionLock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

#include <optional>

namespace veltrune::driver::sessionLock {

namespace {

// A locker that does not answer quickly is taken as none: the key guard still holds.
constexpr int answerLimitMs = 500;

// The boolean answer of a call to a service that runs now; absent when it does not run or
// gives no such answer. One round trip: the bus answers at once, with an error, for a service
// that does not run, and starts none.
std::optional<bool> ask(const QDBusConnection& bus, QDBusMessage call) {
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    call.setAutoStartService(false);
    const QDBusMessage reply = bus.call(call, QDBus::Block, answerLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    QVariant value = reply.arguments().constFirst();
    if (value.canConvert<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    if (value.metaType() != QMetaType::fromType<bool>()) {
        return std::nullopt;
    }
    return value.toBool();
}

} // namespace

bool locked() {
    QDBusMessage hint = QDBusMessage::createMethodCall(
        "org.freedesktop.login1", "/org/freedesktop/login1/session/auto", "org.freedesktop.DBus.Properties", "Get");
    hint << QStringLiteral("org.freedesktop.login1.Session") << QStringLiteral("LockedHint");
    if (const auto answer = ask(QDBusConnection::systemBus(), hint); answer && *answer) {
        return true;
    }
    const QDBusMessage active = QDBusMessage::createMethodCall(
        "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver", "GetActive");
    return ask(QDBusConnection::sessionBus(), active).value_or(false);
}

} // namespace veltrune::driver::sessionLock
