#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace veltrune::test {

// What another local program may leave where the app expects a file of its own, as rows of a
// data-driven test (column "planted").
inline void addPlantedRows() {
    QTest::addColumn<QString>("planted");
    for (const char* kind : {"link to a file", "dangling link", "fifo", "folder", "file of another user"}) {
        QTest::addRow("%s", kind) << QString::fromLatin1(kind);
    }
}

// Whether planting `kind` needs root here ("file of another user" gives the file away).
inline bool plantingNeedsRoot(const QString& kind) {
    return kind == QLatin1String("file of another user") && ::geteuid() != 0;
}

// Plants `kind` at `path`; links point at `elsewhere`. False when it could not.
inline bool plant(const QString& kind, const QString& path, const QString& elsewhere) {
    const QByteArray name = QFile::encodeName(path);
    if (kind == QLatin1String("link to a file")) {
        QFile target(elsewhere);
        return target.open(QIODevice::WriteOnly) && QFile::link(elsewhere, path);
    }
    if (kind == QLatin1String("dangling link")) {
        return QFile::link(elsewhere, path);
    }
    if (kind == QLatin1String("fifo")) {
        return ::mkfifo(name.constData(), 0600) == 0;
    }
    if (kind == QLatin1String("folder")) {
        return QDir().mkdir(path);
    }
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && ::chown(name.constData(), 65534, 65534) == 0;
}

} // namespace veltrune::test
