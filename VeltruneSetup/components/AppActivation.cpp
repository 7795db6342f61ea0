/*
 * Turns the application's active state into one signal: shared() gives a single instance that is
 * never deleted, and followApplicationState() connects it once to QGuiApplication.
 */
#include "VeltruneSetup/components/AppActivation.h"

#include <QGuiApplication>

namespace veltrune {

AppActivation& AppActivation::shared() {
    static AppActivation* instance = new AppActivation;
    return *instance;
}

void AppActivation::followApplicationState() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    // Without a GUI application there is nothing to follow; the flag stops repeated calls from
    // connecting twice.
    if (m_following || !app) {
        return;
    }
    m_following = true;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) {
            Q_EMIT becameActive();
        }
    });
}

} // namespace veltrune
