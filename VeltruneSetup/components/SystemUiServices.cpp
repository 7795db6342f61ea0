/*
 * Connects the app to the desktop: the clipboard, spoken announcements, and the colour scheme and
 * animation setting read from the desktop portal's Settings interface over the session bus.
 * installSystemUiEnv reads both settings once at start. It then leaves a PortalWatcher, owned by
 * the environment, to apply each SettingChanged signal to the same UiEnv. Startup and later
 * changes both turn a raw portal value into a scheme through colorSchemeFrom, so they agree.
 * Announcements go through a short-lived alert widget whose removal is timed by the current
 * environment's scheduler.
 */
#include "VeltruneSetup/components/SystemUiServices.h"

#include "VeltruneSetup/components/AppPalette.h"
#include "VeltruneSetup/components/TimerScheduler.h"
#include "VeltruneSetup/components/VTAccessibility.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

namespace veltrune {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");

// Unwraps the nested variants the portal's Read answers with.
QVariant unwrap(QVariant value) {
    // The portal may wrap a value in several variant layers (Read answers with a variant inside a
    // variant), so layers are peeled until the value is no longer a QDBusVariant.
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

// Returns nothing when there is no session bus, or when neither method answers with an argument;
// an error reply from ReadOne moves on to Read. Each call waits at most one second.
std::optional<QVariant> readPortal(const QString& nameSpace, const QString& key) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return std::nullopt;
    }
    for (const QString& method : {QStringLiteral("ReadOne"), QStringLiteral("Read")}) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalSettings, method);
        call << nameSpace << key;
        const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            return unwrap(reply.arguments().constFirst());
        }
    }
    return std::nullopt;
}

std::optional<uint> readColorScheme() {
    const auto value = readPortal(appearanceNamespace, QStringLiteral("color-scheme"));
    bool ok = false;
    // ok stays false both without a value and with a value that is no number, so either case
    // yields nullopt and colorSchemeFrom falls back to the palette.
    const uint scheme = value ? value->toUInt(&ok) : 0;
    return ok ? std::optional<uint>(scheme) : std::nullopt;
}

bool readReduceMotion() {
    const auto value = readPortal(interfaceNamespace, QStringLiteral("enable-animations"));
    // Only an explicit boolean false turns reduce motion on; a missing key or a value of another
    // type leaves it off.
    return value && value->typeId() == QMetaType::Bool && !value->toBool();
}

// Follows the portal's SettingChanged signal.
class PortalWatcher : public QObject {
    Q_OBJECT
public:
    // Parented to the environment, so the watcher and its bus connection last as long as the
    // environment does.
    PortalWatcher(UiEnv* env, AppPalette* palette) : QObject(env), m_env(env), m_palette(palette) {
        QDBusConnection::sessionBus().connect(portalService, portalPath, portalSettings,
                                              QStringLiteral("SettingChanged"), this,
                                              SLOT(settingChanged(QString, QString, QDBusVariant)));
    }

public Q_SLOTS:
    void settingChanged(const QString& nameSpace, const QString& key, const QDBusVariant& value) {
        const QVariant plain = unwrap(value.variant());
        if (nameSpace == appearanceNamespace && key == QLatin1String("color-scheme")) {
            bool ok = false;
            const uint scheme = plain.toUInt(&ok);
            // The desktop's own palette: the application's follows the appearance.
            m_env->setColorScheme(colorSchemeFrom(ok ? std::optional<uint>(scheme) : std::nullopt,
                                                  m_palette->desktopPalette()));
        } else if (nameSpace == interfaceNamespace && key == QLatin1String("enable-animations")) {
            // Same rule as readReduceMotion: only a boolean false means reduce motion.
            m_env->setReduceMotion(plain.typeId() == QMetaType::Bool && !plain.toBool());
        }
    }

private:
    UiEnv* m_env;
    AppPalette* m_palette;
};

} // namespace

void SystemClipboard::setText(const QString& text, bool sensitive) {
    auto* data = new QMimeData;
    data->setText(text);
    if (sensitive) {
        // A second MIME type alongside the text; the text itself goes in unchanged.
        data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    }
    // QClipboard takes ownership of the MIME data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(data);
}

QString SystemClipboard::text() const {
    return QGuiApplication::clipboard()->text();
}

void SystemClipboard::clear() {
    QGuiApplication::clipboard()->clear();
}

void postAnnouncement(const QString& text, int priority) {
    QWidget* window = QApplication::activeWindow();
    if (!window) {
        // The app in the back (a link handed over from the browser or the mail app): said in its
        // main window, where the change shows.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            // Only a visible, plain, parentless window counts, so dialogs and tool windows are
            // skipped; the first match in topLevelWidgets() order wins.
            if (top->isVisible() && top->windowType() == Qt::Window && !top->parentWidget()) {
                window = top;
                break;
            }
        }
    }
    if (!window) {
        return;
    }
    // One announcement at a time: a newer one takes the place of one still being read.
    delete window->findChild<QWidget*>(QStringLiteral("announcement"), Qt::FindDirectChildrenOnly);
    // An alert that appears with the sentence as its name: screen readers speak an alert as it
    // becomes showing.
    auto* speaker = new QWidget(window);
    speaker->setObjectName(QStringLiteral("announcement"));
    speaker->setAttribute(Qt::WA_TransparentForMouseEvents);
    speaker->setAttribute(Qt::WA_NoSystemBackground);
    // One pixel at the window's corner, with no background and transparent to the mouse, so it
    // neither shows nor takes clicks.
    speaker->setGeometry(0, 0, 1, 1);
    // The priority is only stored as a property on the widget here.
    speaker->setProperty("announcementPriority", priority);
    // The role is set before the name and before show(), so the element is already an alert when
    // it becomes showing.
    makeAccessibilityElement(speaker, QAccessible::AlertMessage);
    speaker->setAccessibleName(text);
    speaker->show();
    // Gone again once it has been read: nothing stale stays in the tree.
    QPointer<QWidget> alive(speaker);
    // The speaker is the work's context, so a newer announcement that deletes it also drops this
    // work; the QPointer still guards against a speaker already gone.
    UiEnv::current().scheduler().after(announcementSeconds, speaker, [alive] {
        if (alive) {
            alive->hide();
            alive->deleteLater();
        }
    });
}

ColorScheme colorSchemeFrom(const std::optional<uint>& portalValue, const QPalette& palette) {
    // Comparing an optional with a value is false for nullopt, so no value falls through to the
    // palette. Example: no portal value and a window colour of lightness 0.2 gives dark; 0.8 gives
    // light.
    if (portalValue == 1u) {
        return ColorScheme::dark;
    }
    if (portalValue == 2u) {
        return ColorScheme::light;
    }
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? ColorScheme::dark : ColorScheme::light;
}

UiEnv* installSystemUiEnv(QObject* parent) {
    // The environment comes first (its constructor installs the accessibility factory), then the
    // portal's values, then the watcher. install() comes last, so current() never hands out a
    // half-set environment.
    auto* env = new UiEnv(std::make_shared<TimerScheduler>(), std::make_shared<SystemClipboard>(), parent);
    env->setColorScheme(colorSchemeFrom(readColorScheme(), QGuiApplication::palette()));
    env->setReduceMotion(readReduceMotion());
    // The AppPalette and the watcher are both parented to env and go with it.
    new PortalWatcher(env, new AppPalette(*env, env));
    UiEnv::install(env);
    return env;
}

} // namespace veltrune

#include "SystemUiServices.moc"
