// The desktop's mail launcher: which handler xdg-mime's answer names, how it is started, and the
// query run against stand-in programs.
#include "VeltruneSetup/wizard/DesktopMailAppLauncher.h"

#include "tests/support/TaskRunner.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Writes an executable shell script (a stand-in for a system program) and returns its path.
QString writeProgram(const QString& dir, const QString& name, const QByteArray& body) {
    const QString path = QDir(dir).filePath(name);
    QFile file(path);
    // If the file cannot be opened, an empty path comes back, and the caller then holds an empty
    // program path instead of a script.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The shebang is put in front, so a body needs only shell commands, each ending with its own
    // newline.
    file.write("#!/bin/sh\n" + body);
    file.close();
    // Owner read, write and execute bits: without execute the launcher could not start the script
    // as a program.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Creates `dir` if needed and writes a minimal application entry named `id` into it. A failed
// QVERIFY here returns only from this helper, so the test row fails but the caller keeps running.
void writeEntry(const QString& dir, const QString& id) {
    QDir().mkpath(dir);
    QFile file(QDir(dir).filePath(id));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The test never reads this content back; what the launcher is checked against is whether the
    // file exists in an application directory.
    file.write("[Desktop Entry]\nType=Application\nName=Mail\nExec=mail %u\n");
}

} // namespace

class DesktopMailAppLauncherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs raw xdg-mime output with the handler id expected back; an empty handler means
    // handlerFromQuery must return no value. Accepted rows show trimming and that only the first
    // line counts. Refused rows cover relative and absolute paths, a leading dash or dot, inner
    // spaces, trailing shell text, a missing .desktop suffix and an embedded NUL.
    void handlerFromQuery_data() {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<QString>("handler"); // empty: none
        QTest::addRow("plain id") << QByteArray("thunderbird.desktop\n")
                                  << QStringLiteral("thunderbird.desktop");
        QTest::addRow("reverse-domain id")
            << QByteArray("org.gnome.Evolution.desktop") << QStringLiteral("org.gnome.Evolution.desktop");
        QTest::addRow("surrounding blanks")
            << QByteArray("  userapp-Mail-ABC.desktop \n") << QStringLiteral("userapp-Mail-ABC.desktop");
        QTest::addRow("first line only")
            << QByteArray("kmail.desktop\nother.desktop\n") << QStringLiteral("kmail.desktop");
        QTest::addRow("nothing") << QByteArray() << QString();
        QTest::addRow("blank line") << QByteArray("\n") << QString();
        QTest::addRow("a path") << QByteArray("../../bin/evil.desktop") << QString();
        QTest::addRow("absolute path") << QByteArray("/tmp/x.desktop") << QString();
        QTest::addRow("an option") << QByteArray("--help.desktop") << QString();
        QTest::addRow("hidden name") << QByteArray(".x.desktop") << QString();
        QTest::addRow("spaces inside") << QByteArray("mail app.desktop") << QString();
        QTest::addRow("shell text") << QByteArray("x.desktop; rm -rf ~") << QString();
        QTest::addRow("not a desktop entry") << QByteArray("thunderbird") << QString();
        // The explicit length 13 keeps the NUL inside the bytes; built from the literal alone, the
        // array would stop at the NUL and hold just "mail".
        QTest::addRow("nul byte") << QByteArray("mail\0.desktop", 13) << QString();
    }
    void handlerFromQuery() {
        QFETCH(QByteArray, output);
        QFETCH(QString, handler);
        const std::optional<QString> found = DesktopMailAppLauncher::handlerFromQuery(output);
        // value_or turns "no handler" into an empty string, so one comparison covers both
        // outcomes; the next check tells an empty optional from one holding an empty string.
        QCOMPARE(found.value_or(QString()), handler);
        QCOMPARE(found.has_value(), !handler.isEmpty());
    }

    // The columns say which tools exist and whether mail.desktop is on disk. gio is expected only
    // with both gio and the entry file, gtk-launch when it exists otherwise, and nothing when
    // neither applies or the id is a path.
    void launchChoice_data() {
        QTest::addColumn<bool>("gio");
        QTest::addColumn<bool>("gtkLaunch");
        QTest::addColumn<bool>("entryFile");
        QTest::addColumn<QString>("handler");
        QTest::addColumn<QString>("expected"); // "gio", "gtk-launch" or empty
        QTest::addRow("gio with the entry's file")
            << true << true << true << QStringLiteral("mail.desktop") << QStringLiteral("gio");
        QTest::addRow("gio without the file")
            << true << true << false << QStringLiteral("mail.desktop") << QStringLiteral("gtk-launch");
        QTest::addRow("gtk-launch only")
            << false << true << true << QStringLiteral("mail.desktop") << QStringLiteral("gtk-launch");
        QTest::addRow("gio only, no file")
            << true << false << false << QStringLiteral("mail.desktop") << QString();
        QTest::addRow("neither tool")
            << false << false << true << QStringLiteral("mail.desktop") << QString();
        // Even with both tools and the file present, an id with a directory part yields no launch.
        QTest::addRow("an id that is a path")
            << true << true << true << QStringLiteral("../mail.desktop") << QString();
    }
    void launchChoice() {
        QFETCH(bool, gio);
        QFETCH(bool, gtkLaunch);
        QFETCH(bool, entryFile);
        QFETCH(QString, handler);
        QFETCH(QString, expected);
        // Each row gets a fresh temporary directory, removed when `root` goes out of scope, so an
        // entry file never carries over between rows.
        QTemporaryDir root;
        const QString apps = root.filePath(QStringLiteral("applications"));
        QDir().mkpath(apps);
        if (entryFile) {
            writeEntry(apps, QStringLiteral("mail.desktop"));
        }
        DesktopMailAppLauncher::Programs programs;
        programs.gio = gio ? QStringLiteral("/usr/bin/gio") : QString();
        programs.gtkLaunch = gtkLaunch ? QStringLiteral("/usr/bin/gtk-launch") : QString();
        // The first application directory does not exist, so a match can only come from searching
        // on to `apps`; the gio expectation names the file under `apps`.
        programs.applicationDirs = {root.filePath(QStringLiteral("missing")), apps};
        const auto launch = DesktopMailAppLauncher::launchFor(handler, programs);
        if (expected.isEmpty()) {
            QVERIFY(!launch);
        } else if (expected == QLatin1String("gio")) {
            QVERIFY(launch);
            // gio is started as "launch" followed by the full path of the entry file inside the
            // directory where it was found.
            QCOMPARE(*launch,
                     (DesktopMailAppLauncher::Launch{
                         programs.gio,
                         {QStringLiteral("launch"), QDir(apps).filePath(QStringLiteral("mail.desktop"))}}));
        } else {
            QVERIFY(launch);
            // gtk-launch receives the bare handler id as its only argument, not a path.
            QCOMPARE(*launch, (DesktopMailAppLauncher::Launch{programs.gtkLaunch, {handler}}));
        }
    }

    // The script stands in for xdg-mime. The first row also writes its arguments to an "args" file
    // beside itself so the exact query can be checked. The other rows give no output with exit 0,
    // output with a non-zero exit, and a handler with no installed entry, and each must yield no
    // handler.
    void queryThroughTheDesktopsProgram_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("handler");
        QTest::addRow("a handler") << QByteArray(
                                          "echo \"$@\" > \"$(dirname \"$0\")/args\"\necho mail.desktop\n")
                                   << QStringLiteral("mail.desktop");
        QTest::addRow("no handler") << QByteArray("exit 0\n") << QString();
        QTest::addRow("a failure") << QByteArray("echo mail.desktop\nexit 3\n") << QString();
        QTest::addRow("a handler that is not installed") << QByteArray("echo other.desktop\n") << QString();
    }
    void queryThroughTheDesktopsProgram() {
        QFETCH(QByteArray, script);
        QFETCH(QString, handler);
        QTemporaryDir root;
        const QString apps = root.filePath(QStringLiteral("applications"));
        // Only mail.desktop is installed, which is why "other.desktop" in the last row yields no
        // handler.
        writeEntry(apps, QStringLiteral("mail.desktop"));
        DesktopMailAppLauncher::Programs programs;
        programs.xdgMime = writeProgram(root.path(), QStringLiteral("xdg-mime"), script);
        programs.gio = writeProgram(root.path(), QStringLiteral("gio"), "exit 0\n");
        programs.applicationDirs = {apps};
        QList<QStringList> started;
        // The second argument takes the place of starting a process: it records each program with
        // its arguments and reports success, so open can be checked without running anything.
        DesktopMailAppLauncher launcher(programs,
                                        [&started](const QString& program, const QStringList& arguments) {
                                            started.append(QStringList{program} + arguments);
                                            return true;
                                        });
        // runTask drives the asynchronous query to its end and returns its result.
        const std::optional<QString> found = runTask(launcher.mailHandler());
        QCOMPARE(found.value_or(QString()), handler);
        // Rows without a handler stop here, because only the first row's script writes the args
        // file.
        if (handler.isEmpty()) {
            return;
        }
        QFile args(root.filePath(QStringLiteral("args")));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // "$@" is echoed on one line, so after trimming the newline only the arguments xdg-mime
        // was given remain.
        QCOMPARE(args.readAll().trimmed(), QByteArray("query default x-scheme-handler/mailto"));
        // open takes the handler just found; the started list must then hold a single gio launch
        // with the entry's full path.
        QVERIFY(launcher.open(*found));
        QCOMPARE(started, (QList<QStringList>{{programs.gio, QStringLiteral("launch"),
                                               QDir(apps).filePath(QStringLiteral("mail.desktop"))}}));
        // A handler that did not come from the query is refused.
        QVERIFY(!launcher.open(QStringLiteral("../../bin/sh")));
        // The refused open started nothing, so the count stays at the one gio launch.
        QCOMPARE(started.size(), 1);
    }

    // With no xdg-mime path set, mailHandler yields no value even though gio is available.
    void withoutXdgMimeThereIsNoHandler() {
        DesktopMailAppLauncher::Programs programs;
        programs.gio = QStringLiteral("/usr/bin/gio");
        DesktopMailAppLauncher launcher(programs, [](const QString&, const QStringList&) { return true; });
        QVERIFY(!runTask(launcher.mailHandler()));
    }
};

QTEST_MAIN(DesktopMailAppLauncherTest)
#include "tst_DesktopMailAppLauncher.moc"
