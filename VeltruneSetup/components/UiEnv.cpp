/*
 * Keeps the one current environment in a file-level pointer. current() hands out the installed
 * one, or else a default made on first use. The setters emit change signals only when a value
 * really changes.
 */
#include "VeltruneSetup/components/UiEnv.h"

#include "VeltruneSetup/components/SystemUiServices.h"
#include "VeltruneSetup/components/TimerScheduler.h"
#include "VeltruneSetup/components/VTAccessibility.h"

#include <QApplication>
#include <QDesktopServices>
#include <QWidget>

#include <cmath>

namespace veltrune {

namespace {

UiEnv* g_installed = nullptr;

} // namespace

UiEnv::UiEnv(std::shared_ptr<UiScheduler> scheduler, std::shared_ptr<UiClipboard> clipboard, QObject* parent)
    : QObject(parent), m_scheduler(std::move(scheduler)), m_clipboard(std::move(clipboard)) {
    installAccessibilityFactory();
    // Replaced by setUrlOpener. The factory is installed here, so the app's accessibility
    // interfaces are in place once any environment exists.
    m_opener = [](const QUrl& url) { QDesktopServices::openUrl(url); };
}

UiEnv::~UiEnv() {
    // Clearing the pointer makes current() fall back to the default rather than return a destroyed
    // environment.
    if (g_installed == this) {
        g_installed = nullptr;
    }
}

UiEnv& UiEnv::current() {
    if (g_installed) {
        return *g_installed;
    }
    // Made once, on the first call without an installed environment, and never parented.
    static UiEnv* fallback = new UiEnv(std::make_shared<TimerScheduler>(), std::make_shared<SystemClipboard>());
    return *fallback;
}

void UiEnv::install(UiEnv* env) {
    g_installed = env;
}

void UiEnv::setColorScheme(ColorScheme scheme) {
    if (scheme == m_scheme) {
        return;
    }
    m_scheme = scheme;
    Q_EMIT colorSchemeChanged();
    // Colours resolve while painting: repainting each window redraws every token.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        const auto windows = QApplication::topLevelWidgets();
        for (QWidget* window : windows) {
            window->update();
        }
    }
}

void UiEnv::setReduceMotion(bool on) {
    if (on == m_reduceMotion) {
        return;
    }
    m_reduceMotion = on;
    Q_EMIT reduceMotionChanged();
}

int UiEnv::animationMs(double seconds) const {
    // !(seconds > 0) also catches NaN. Example: 0.3 s gives 300 ms; 0 or -1 gives 0.
    if (!m_animationsEnabled || !(seconds > 0)) {
        return 0;
    }
    return int(std::lround(seconds * 1000));
}

void UiEnv::announce(const QString& text, int priority) const {
    if (m_announcer) {
        m_announcer(text, priority);
    } else {
        postAnnouncement(text, priority);
    }
}

void UiEnv::openUrl(const QUrl& url) const {
    if (m_opener) {
        m_opener(url);
    }
}

} // namespace veltrune
