#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace veltrune::test {

class AccessibleApp;

// Watches the app a walk runs. The app starts with core dumps on, in a folder of its own, so that
// a crash leaves its core there. When the app ends while the walk still needs it, the step that is
// running fails at once with how it ended (its exit code, or the signal that ended it) and a
// backtrace of every thread read from the core with gdb; the walk's waits on the accessibility bus
// end at once too (they see the process gone), so the walk stops with that one failure instead of
// missing control after control. An app that runs but has left the accessibility bus is reported
// the same way, with the backtrace of the running app.
class AppWatch : public QObject {
public:
    // The watch of this process, made on first use; it lives as long as the process object.
    static AppWatch& of(QProcess& app);

    // Before each start: core dumps on for the app, its working folder the watch's own.
    void prepare();
    // The walk ends the app itself from now on (it quits or restarts it): no failure.
    void expectEnd() { m_expected = true; }

    // How the app was lost, once it was; empty while it runs.
    const QString& lost() const { return m_lost; }
    // Whether the app is lost: it ended, or it runs without being on the accessibility bus any
    // more. The first time, the step that is running fails with the report.
    bool checkLost(AccessibleApp* accessible);

    // "the app ended by signal 11 (Segmentation fault)" or "... exited with code 3", and the
    // backtrace of every thread from its core when one was left in `coreFolder`.
    static QString describeEnd(const QString& program, int exitCode, QProcess::ExitStatus status,
                               const QString& coreFolder);
    // Every thread's backtrace of a process that runs, or why there is none.
    static QString backtraceOfRunning(qint64 processId);

private:
    explicit AppWatch(QProcess& app);
    void ended(int exitCode, QProcess::ExitStatus status);
    void fail(const QString& report);

    QProcess& m_app;
    std::unique_ptr<QTemporaryDir> m_folder;
    bool m_expected = false;
    QString m_lost;
};

} // namespace veltrune::test
