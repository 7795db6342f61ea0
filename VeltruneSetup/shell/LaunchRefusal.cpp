#include "VeltruneSetup/shell/LaunchRefusal.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <cstdio>

namespace veltrune {

namespace {

QString shownFolder(const QString& folder) {
    return folder.isEmpty() ? QStringLiteral("$XDG_RUNTIME_DIR/veltrune") : folder;
}

QString sentence(const QString& problem) {
    QString text = problem.trimmed();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) {
        text += QLatin1Char('.');
    }
    return text;
}

} // namespace

Alert LaunchRefusal::alert(const QString& folder, const QString& problem) {
    const QString path = shownFolder(folder);
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("Veltrune can't start");
    alert.informativeText =
        QStringLiteral("Veltrune can't tell whether it is already running, because it can't use its private "
                       "folder:\n%1\n\n%2\n\nMake sure this folder is yours and only you can open it (chmod 700), "
                       "or remove it, then open Veltrune again.")
            .arg(path, sentence(problem));
    return alert;
}

QString LaunchRefusal::line(const QString& folder, const QString& problem) {
    return QStringLiteral("Veltrune can't start: it can't tell whether it is already running, because it can't use "
                          "its private folder %1. %2 Make sure this folder is yours and only you can open it "
                          "(chmod 700), or remove it, then open Veltrune again.")
        .arg(shownFolder(folder), sentence(problem));
}

int LaunchRefusal::refuse(const QString& folder, const QString& problem) {
    std::fprintf(stderr, "%s\n", qPrintable(line(folder, problem)));
    std::fflush(stderr);
    QEventLoop loop;
    bool closed = false;
    AlertPresenter::current().present(nullptr, alert(folder, problem), [&loop, &closed](int) {
        closed = true;
        loop.quit();
    });
    if (!closed) {
        loop.exec();
    }
    return 1;
}

} // namespace veltrune
