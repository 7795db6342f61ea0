#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace veltrune::test {

// The desktop's appearance setting as the app hears it: the walk takes the portal's name on
// its own session bus and says that the colour scheme changed, as a desktop does when the user
// switches between light and dark.
class AppearancePortal {
public:
    bool claim() {
        return QDBusConnection::sessionBus().registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    // 1: dark, 2: light.
    bool setScheme(uint scheme) {
        QDBusMessage signal =
            QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/portal/desktop"),
                                       QStringLiteral("org.freedesktop.portal.Settings"),
                                       QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(scheme));
        return QDBusConnection::sessionBus().send(signal);
    }
};

} // namespace veltrune::test
