// Black-box test of veltrune-thermals on this machine: whatever sensors it has, the program
// prints one well-formed line, writes nothing to standard error and exits 0.
#include <QtTest>

#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn below so the child gets this test process's environment unchanged.
extern char** environ;

class tst_VeltruneThermals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printsOneLine()
    {
        // Unlike the second test, this one fails with a readable message when VELTRUNE_THERMALS is
        // unset or names no executable file.
        const QString program = qEnvironmentVariable("VELTRUNE_THERMALS");
        QVERIFY2(QFileInfo(program).isExecutable(), "VELTRUNE_THERMALS must name the built program");

        QProcess process;
        process.start(program, {});
        QVERIFY(process.waitForStarted(5000));
        // Standard input is closed at once, so a program that reads it sees end-of-file instead of
        // blocking until the ten-second timeout.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardError(), QByteArray());

        const QString output = QString::fromUtf8(process.readAllStandardOutput());
        // The whole output (\A to \z) must be this one object with its keys in this order, then
        // exactly one newline. For example {"celsius":42.5,"pressure":2} followed by a newline
        // matches, while a reading of 42 without its decimal does not.
        static const QRegularExpression form(
            "\\A\\{\"celsius\":(null|[0-9]{1,3}\\.[0-9]),\"pressure\":(null|[0-4])\\}\\n\\z");
        const QRegularExpressionMatch match = form.match(output);
        QVERIFY2(match.hasMatch(), qPrintable(output));
        // The pattern already caps a reading at 999.9; this narrows a present reading to between 1
        // and 150, exclusive.
        if (match.captured(1) != "null") {
            const double celsius = match.captured(1).toDouble();
            QVERIFY(celsius > 1.0 && celsius < 150.0);
        }
    }

    // Standard output is a pipe nobody reads any more: the line is lost, the exit status is still 0.
    void exitsZeroWhenTheReaderIsGone()
    {
        const QByteArray program = qEnvironmentVariable("VELTRUNE_THERMALS").toLocal8Bit();
        int ends[2];
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
        // The default action for SIGPIPE, whatever this test process inherited.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        // The default set given above takes effect only with this flag.
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        char* arguments[] = {const_cast<char*>(program.constData()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, program.constData(), &actions, &attributes, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(ends[1]);
        // Checked only after both spawn objects are destroyed and the parent's write end is
        // closed, so a failed spawn leaks neither.
        QCOMPARE(spawned, 0);
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        // Under the default SIGPIPE action, a write to the dead pipe would kill the child, and
        // WIFEXITED would then be false.
        QVERIFY2(WIFEXITED(status), "ended by a signal");
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_GUILESS_MAIN(tst_VeltruneThermals)
#include "tst_VeltruneThermals.moc"
