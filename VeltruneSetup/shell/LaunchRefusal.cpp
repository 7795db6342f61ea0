/*
 * Builds the message for a launch that cannot use its private folder and shows it twice: line()
 * for standard error and alert() for a warning dialog. Both join where the folder is, why() it
 * lies there, and advice() on the fix. refuse() prints the line first, then shows the alert and
 * waits in a local event loop until it is closed, always ending with status 1.
 */
#include "VeltruneSetup/shell/LaunchRefusal.h"
#include "platform/AppLocation.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

#include <unistd.h>

namespace veltrune {

namespace {

// The path as one word a shell reads back the same.
QString shellWord(const QString& path) {
    // Paths made only of these characters need no quoting, so /tmp/veltrune-1000 is used as is; a
    // path with a space goes through shellQuoted.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9/._+-]+$"));
    if (plain.match(path).hasMatch()) {
        return path;
    }
    return QString::fromUtf8(AppLocation::shellQuoted(path));
}

// This program's path, as a shell runs it.
QString thisProgram() {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    // When the executable's path cannot be resolved, the bare name is used in the command.
    return program.isEmpty() ? QStringLiteral("Veltrune") : program;
}

// Where the folder lies and, when it is not in $XDG_RUNTIME_DIR, why.
QString why(const PrivateFolderProblem& problem) {
    QString text = problem.sentence();
    if (!problem.fallbackReason.isEmpty()) {
        text += QStringLiteral(" Veltrune keeps its folder there because %1.").arg(problem.fallbackReason);
    }
    return text;
}

} // namespace

QString LaunchRefusal::advice(const PrivateFolderProblem& problem) {
    using Fault = PrivateFolderProblem::Fault;
    const QString path = shellWord(problem.path);
    // A folder owned by another user cannot be fixed with this user's rm or chmod, so those faults
    // get the "only that user" advice instead of a command.
    const bool othersOwn = problem.owner != ::geteuid();
    if (othersOwn && (problem.fault == Fault::link || problem.fault == Fault::notFolder ||
                      problem.fault == Fault::otherOwner)) {
        const QString onlyThem = QStringLiteral("Only that user or an administrator can remove it. Once it is gone, "
                                                "open Veltrune again.");
        // In the temporary folder, another temporary folder of the person's own leads elsewhere.
        if (problem.fallbackReason.isEmpty()) {
            return onlyThem;
        }
        return onlyThem + QStringLiteral(" Until then, open Veltrune with TMPDIR set to a folder of your own, "
                                         "such as: mkdir -p \"$HOME/tmp\" && TMPDIR=\"$HOME/tmp\" %1")
                              .arg(shellWord(thisProgram()));
    }
    // An otherOwner fault reaching here (the owner is this user) and an unusable fault both fall
    // through to the general sentence below.
    switch (problem.fault) {
    case Fault::link:
        return QStringLiteral("Remove the link (rm %1), then open Veltrune again.").arg(path);
    case Fault::notFolder:
        return QStringLiteral("Move it elsewhere or remove it (rm %1), then open Veltrune again.").arg(path);
    case Fault::otherOwner:
        break;
    case Fault::openToOthers:
        return QStringLiteral("Make it private (chmod 700 %1), then open Veltrune again.").arg(path);
    case Fault::tooLong:
        return QStringLiteral("Open Veltrune with TMPDIR set to a folder with a shorter path, such as /tmp.");
    case Fault::unusable:
        break;
    }
    return QStringLiteral("Make sure you can create and open this folder, then open Veltrune again.");
}

Alert LaunchRefusal::alert(const PrivateFolderProblem& problem) {
    Alert alert;
    alert.style = Alert::Style::warning;
    alert.message = QStringLiteral("Veltrune can't start");
    alert.informativeText = QStringLiteral("Veltrune can't tell whether it is already running, because it can't use "
                                           "its private folder:\n%1\n\n%2\n\n%3")
                                .arg(problem.path, why(problem), advice(problem));
    return alert;
}

QString LaunchRefusal::line(const PrivateFolderProblem& problem) {
    return QStringLiteral("Veltrune can't start: it can't tell whether it is already running, because it can't use "
                          "its private folder. %1 %2")
        .arg(why(problem), advice(problem));
}

int LaunchRefusal::refuse(const PrivateFolderProblem& problem) {
    // Written first, so the reason is on stderr before the event loop waits on the alert.
    std::fprintf(stderr, "%s\n", qPrintable(line(problem)));
    std::fflush(stderr);
    QEventLoop loop;
    bool closed = false;
    AlertPresenter::current().present(nullptr, alert(problem), [&loop, &closed](int) {
        closed = true;
        loop.quit();
    });
    // The presenter may call back before present() returns; the flag keeps the loop from starting
    // with nothing left to quit it.
    if (!closed) {
        loop.exec();
    }
    return 1;
}

} // namespace veltrune
