/*
 * Grabs the primary screen, crops it to the requested area and writes it as a PNG into the
 * snapshot folder. It returns the path, or an empty string when there is no screen, the folder
 * cannot be made, or the save fails.
 */
#include "tests/app/Snapshot.h"

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

namespace veltrune::test {

QString saveSnapshot(const QString& name, const QRect& area) {
    const QString folder = qEnvironmentVariable("VELTRUNE_SNAPSHOTS", QStringLiteral("snapshots/app"));
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr || !QDir().mkpath(folder)) {
        return {};
    }
    // Window 0 is the root window: everything on the display.
    QPixmap shot = screen->grabWindow(0);
    if (area.isValid()) {
        // An area reaching past the screen is clipped to it. The default QRect is invalid, so the
        // whole screen is kept.
        shot = shot.copy(area.intersected(shot.rect()));
    }
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    return !shot.isNull() && shot.save(file, "PNG") ? file : QString();
}

} // namespace veltrune::test
