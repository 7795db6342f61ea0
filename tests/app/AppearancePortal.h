#pragma once

#include <QDBusConnection>
#include <QDBusVariant>
#include <QObject>

namespace veltrune::test {

// The desktop's appearance setting as the app reads it when it starts: the walk takes the
// settings portal's name on its own session bus and answers the colour scheme it is told to
// (light or dark), as a desktop does.
class AppearancePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    bool claim() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        return bus.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), this,
                                  QDBusConnection::ExportAllSlots) &&
               bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }

    void setDark(bool dark) { m_dark = dark; }

public Q_SLOTS:
    QDBusVariant ReadOne(const QString& nameSpace, const QString& key) {
        if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) {
            // 1: dark, 2: light.
            return QDBusVariant(uint(m_dark ? 1 : 2));
        }
        return QDBusVariant(true);
    }
    QDBusVariant Read(const QString& nameSpace, const QString& key) {
        return QDBusVariant(QVariant::fromValue(ReadOne(nameSpace, key)));
    }

private:
    bool m_dark = false;
};

} // namespace veltrune::test
