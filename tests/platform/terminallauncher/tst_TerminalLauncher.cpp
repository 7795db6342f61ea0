/*
 * Exercises DesktopTerminalLauncher, which picks an installed terminal emulator, writes a
 * TerminalScript as a shell script into a private folder and starts the emulator on that script.
 * Before each test, init() gives it a fresh owner-only runtime folder as XDG_RUNTIME_DIR and a
 * fresh temporary folder as TMPDIR. launcher() then builds a launcher whose program lookup answers
 * from a given list and whose start function only records into m_started. The tests check the
 * chosen command line, the exact script bytes, and the folder and file modes. They also check that
 * refused folders, bad file names or a failed start throw TerminalLaunchError.
 */
#include "platform/DesktopTerminalLauncher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace veltrune;

namespace {

// One recorded call of the launcher's start function: the emulator's path and its arguments,
// without the program itself.
struct Started {
    QString program;
    QStringList arguments;
};

// An unopenable or missing file gives an empty array, so a script that was never written compares
// unequal to any expected text.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// lstat reports a symlink's own mode rather than its target's, and 0 stands for a path that cannot
// be read. Masking with 07777 drops the file-type bits, so an owner-only folder reads as exactly
// 0700.
mode_t modeOf(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0) {
        return 0;
    }
    return info.st_mode & 07777;
}

// The fields the tests later set by name (fileName, title, intro, command) come first, then the
// closing line that the script prints before waiting.
TerminalScript sample() {
    return TerminalScript{QStringLiteral("sign-in-codex.command"), QStringLiteral("Veltrune: sign in to Codex on this Mac."),
                          QStringLiteral("Signing in to Codex…"), {QStringLiteral("codex"), QStringLiteral("login")},
                          QStringLiteral("You can close this window.")};
}

} // namespace

class TerminalLauncherTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void commandLine_data();
    void commandLine();
    void noEmulatorWritesNothing();
    void scriptText();
    void scriptRunsTheCommandWordForWord();
    void launchWritesAPrivateScript();
    void launchReplacesAndNeverFollowsLinks();
    void unsafeFolders_data();
    void unsafeFolders();
    void scriptsFollowTheFolderWithoutAPrivateRuntime_data();
    void scriptsFollowTheFolderWithoutAPrivateRuntime();
    void foreignOwnedFolderRefused();
    void badFileNames_data();
    void badFileNames();
    void startFailure();

private:
    // Defaults to xterm alone, so the plain tests get the lowest-ranked emulator.
    DesktopTerminalLauncher launcher(QStringList installed = {QStringLiteral("xterm")});
    // "runtime-<user>" in this test's temporary folder.
    QString fallbackFolder() const;

    // The folder that init() sets as XDG_RUNTIME_DIR; m_temporary is the one set as TMPDIR, under
    // which fallbackFolder() lies.
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_temporary;
    // TMPDIR as the test found it.
    std::optional<QByteArray> m_original;
    // Shared with each launcher's start lambda, which copies the pointer, so calls are still
    // recorded after launcher() returns its launcher by value.
    std::shared_ptr<std::vector<Started>> m_started;
    // Copied into the start lambda when launcher() runs, so a test must set it before calling
    // launcher(), as startFailure does.
    bool m_startSucceeds = true;
};

void TerminalLauncherTest::init() {
    // TMPDIR is captured only on the first init. Later inits restore it, so the new runtime folder
    // is made in the real temporary folder and not inside the previous test's m_temporary.
    if (!m_original) {
        m_original = qgetenv("TMPDIR");
    }
    qputenv("TMPDIR", *m_original);
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    // Owner-only access makes this a runtime folder the launcher accepts. The open-runtime rows
    // chmod it to 0755 from this baseline.
    QVERIFY(QFile::setPermissions(m_runtime->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", m_runtime->path().toUtf8());
    // The temporary folder's "runtime-<user>" is this test's own.
    m_temporary = std::make_unique<QTemporaryDir>();
    QVERIFY(m_temporary->isValid());
    // Set only after m_runtime exists, so the runtime folder and the temporary folder are
    // separate.
    qputenv("TMPDIR", m_temporary->path().toUtf8());
    // A new vector for each test, so size checks count only this test's starts.
    m_started = std::make_shared<std::vector<Started>>();
    m_startSucceeds = true;
}

DesktopTerminalLauncher TerminalLauncherTest::launcher(QStringList installed) {
    DesktopTerminalLauncher::Options options;
    // Listed names answer with an absolute path, such as xterm giving /usr/bin/xterm. Any other
    // name answers empty, which reads as not installed.
    options.findProgram = [installed](const QString& name) {
        return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
    };
    // Both values are captured at the moment launcher() is called.
    options.start = [started = m_started, succeeds = m_startSucceeds](const QString& program, const QStringList& arguments) {
        started->push_back({program, arguments});
        return succeeds;
    };
    return DesktopTerminalLauncher(options);
}

QString TerminalLauncherTest::fallbackFolder() const {
    // Uses the effective user's account name, the same user whose folder the launcher must create
    // or accept.
    const passwd* entry = ::getpwuid(::geteuid());
    return m_temporary->filePath(QStringLiteral("runtime-") + QString::fromLocal8Bit(entry->pw_name));
}

void TerminalLauncherTest::commandLine_data() {
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("expected");
    // Only passed through commandLine and never written, so the path need not exist.
    const QString script = QStringLiteral("/run/user/1000/veltrune/sign-in-codex.command");
    // Whatever the order of the installed list, x-terminal-emulator wins over the others, then
    // gnome-terminal beats konsole and xterm, and konsole beats xterm.
    QTest::addRow("the desktop's choice first")
        << QStringList{QStringLiteral("xterm"), QStringLiteral("gnome-terminal"), QStringLiteral("x-terminal-emulator")}
        << QStringList{QStringLiteral("/usr/bin/x-terminal-emulator"), QStringLiteral("-e"), script};
    QTest::addRow("gnome-terminal takes the program after --")
        << QStringList{QStringLiteral("xterm"), QStringLiteral("konsole"), QStringLiteral("gnome-terminal")}
        << QStringList{QStringLiteral("/usr/bin/gnome-terminal"), QStringLiteral("--"), script};
    QTest::addRow("konsole") << QStringList{QStringLiteral("xterm"), QStringLiteral("konsole")}
                             << QStringList{QStringLiteral("/usr/bin/konsole"), QStringLiteral("-e"), script};
    QTest::addRow("xterm") << QStringList{QStringLiteral("xterm")}
                           << QStringList{QStringLiteral("/usr/bin/xterm"), QStringLiteral("-e"), script};
}

void TerminalLauncherTest::commandLine() {
    QFETCH(QStringList, installed);
    QFETCH(QStringList, expected);
    // Each row's expected list ends with the script path, so the path is given to commandLine from
    // there.
    QCOMPARE(launcher(installed).commandLine(expected.last()), expected);
}

void TerminalLauncherTest::noEmulatorWritesNothing() {
    // With nothing installed, launch must fail before writing. The listing check also passes when
    // the veltrune folder was never created, since a missing folder lists as empty.
    DesktopTerminalLauncher none = launcher({});
    QVERIFY_THROWS_EXCEPTION(TerminalLaunchError, none.launch(sample()));
    QVERIFY(m_started->empty());
    QCOMPARE(QDir(m_runtime->filePath(QStringLiteral("veltrune"))).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList());
    // A lookup that answers a relative name counts as none.
    DesktopTerminalLauncher::Options options;
    options.findProgram = [](const QString&) { return QStringLiteral("xterm"); };
    options.start = [](const QString&, const QStringList&) { return true; };
    // commandLine itself throws here, not only launch.
    QVERIFY_THROWS_EXCEPTION(TerminalLaunchError, DesktopTerminalLauncher(options).commandLine(QStringLiteral("/x")));
}

void TerminalLauncherTest::scriptText() {
    TerminalScript script = sample();
    // The line break, carriage return and escape each become a space in the expected comment line,
    // giving "Ada's tool  ", so the title stays on its single comment line.
    script.title = QStringLiteral("Ada's\ntool\r\x1b");
    script.intro = QStringLiteral("It's ready…");
    // The intro and closing line are printed through printf '%s\n', so their text is never read as
    // a format. Every command word is single-quoted, and the apostrophe in the intro is written as
    // '\''. The final read keeps the window open until input arrives.
    QCOMPARE(DesktopTerminalLauncher::scriptText(script),
             QByteArray("#!/bin/sh -l\n"
                        "# Ada's tool  \n"
                        "printf '%s\\n' 'It'\\''s ready\xe2\x80\xa6'\n"
                        "'codex' 'login'\n"
                        "echo\n"
                        "printf '%s\\n' 'You can close this window.'\n"
                        "read -r _\n"));
}

void TerminalLauncherTest::scriptRunsTheCommandWordForWord() {
    TerminalScript script = sample();
    // The title's line break must not let its second half run as a command, and the expected
    // output shows no such line.
    script.title = QStringLiteral("title\nprintf pwned");
    script.intro = QStringLiteral("It's $HOME `id` \\n");
    // Words with a space, a quote, command substitutions, a glob and an empty string each reach
    // printf as one argument. The output [a b][it's][$(id)][`id`][*][] shows that all eight words
    // pass through literally, the empty one included.
    script.command = {QStringLiteral("printf"), QStringLiteral("[%s]"), QStringLiteral("a b"), QStringLiteral("it's"),
                      QStringLiteral("$(id)"), QStringLiteral("`id`"), QStringLiteral("*"), QString()};
    DesktopTerminalLauncher terminal = launcher();
    terminal.launch(script);
    QProcess shell;
    // The runtime folder is the working directory, so an expanded * would have printed the file
    // names there instead of [*].
    shell.setWorkingDirectory(m_runtime->path());
    // Runs the written script with /bin/sh directly, since the fake start only records the
    // emulator call.
    shell.start(QStringLiteral("/bin/sh"), {m_runtime->filePath(QStringLiteral("veltrune/sign-in-codex.command"))});
    // Closing input lets the script's final read -r _ return at once instead of waiting.
    shell.closeWriteChannel();
    QVERIFY(shell.waitForFinished(10000));
    QCOMPARE(shell.readAllStandardOutput(),
             QByteArray("It's $HOME `id` \\n\n[a b][it's][$(id)][`id`][*][]\nYou can close this window.\n"));
}

void TerminalLauncherTest::launchWritesAPrivateScript() {
    DesktopTerminalLauncher terminal = launcher({QStringLiteral("gnome-terminal")});
    terminal.launch(sample());
    const QString folder = m_runtime->filePath(QStringLiteral("veltrune"));
    const QString path = folder + QStringLiteral("/sign-in-codex.command");
    // Both the folder and the script are owner-only, and the script is executable by its owner.
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(path), mode_t(0700));
    QCOMPARE(readAll(path), DesktopTerminalLauncher::scriptText(sample()));
    // Only the script remains, with no leftover temporary or hidden files.
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
             QStringList{QStringLiteral("sign-in-codex.command")});
    QCOMPARE(m_started->size(), std::size_t(1));
    QCOMPARE(m_started->front().program, QStringLiteral("/usr/bin/gnome-terminal"));
    QCOMPARE(m_started->front().arguments, (QStringList{QStringLiteral("--"), path}));
    // privateFolder() reports the same folder the script was written into.
    QCOMPARE(terminal.privateFolder(), folder);
}

void TerminalLauncherTest::launchReplacesAndNeverFollowsLinks() {
    DesktopTerminalLauncher terminal = launcher();
    terminal.launch(sample());
    const QString path = m_runtime->filePath(QStringLiteral("veltrune/sign-in-codex.command"));
    // A link planted in the script's place is replaced, and what it points at is untouched.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("target"));
    QFile planted(target);
    QVERIFY(planted.open(QIODevice::WriteOnly));
    planted.write("untouched");
    planted.close();
    // The written script is deleted and a symlink to the target is put in its place.
    QVERIFY(QFile::remove(path));
    QVERIFY(QFile::link(target, path));

    TerminalScript second = sample();
    second.command = {QStringLiteral("codex"), QStringLiteral("login"), QStringLiteral("--again")};
    terminal.launch(second);
    // The second launch left a regular file at the path. With the target's text unchanged, this
    // shows it replaced the link rather than writing through it.
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readAll(path), DesktopTerminalLauncher::scriptText(second));
    QCOMPARE(readAll(target), QByteArray("untouched"));
    // Both launches started the emulator.
    QCOMPARE(m_started->size(), std::size_t(2));
}

void TerminalLauncherTest::unsafeFolders_data() {
    QTest::addColumn<QString>("arrangement");
    QTest::addRow("symlinked folder") << QStringLiteral("symlink");
    QTest::addRow("a file in the folder's place") << QStringLiteral("file");
    QTest::addRow("the temporary folder's open to others") << QStringLiteral("open fallback");
}

void TerminalLauncherTest::unsafeFolders() {
    QFETCH(QString, arrangement);
    const QString folder = m_runtime->filePath(QStringLiteral("veltrune"));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    if (arrangement == QLatin1String("symlink")) {
        // Another folder of ours, private too: still refused, never written into.
        QVERIFY(QFile::link(elsewhere.path(), folder));
    } else if (arrangement == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (arrangement == QLatin1String("open fallback")) {
        // With no runtime folder set, the launcher turns to runtime-<user> in the temporary
        // folder. That folder is made here and then opened to others with 0755.
        qunsetenv("XDG_RUNTIME_DIR");
        const QByteArray fallback = QFile::encodeName(fallbackFolder());
        QVERIFY(::mkdir(fallback.constData(), 0700) == 0 && ::chmod(fallback.constData(), 0755) == 0);
    }
    DesktopTerminalLauncher terminal = launcher();
    // privateFolder() checks the folder too, rather than only forming its path.
    QVERIFY_THROWS_EXCEPTION(TerminalLaunchError, terminal.launch(sample()));
    QVERIFY_THROWS_EXCEPTION(TerminalLaunchError, terminal.privateFolder());
    QVERIFY(m_started->empty());
    // In the symlink row, nothing was written into the folder the link points at.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());
    QVERIFY(!QFile::exists(folder + QStringLiteral("/sign-in-codex.command")));
}

// Without a private $XDG_RUNTIME_DIR the script goes where the app keeps its private folder
// then: "veltrune" in "runtime-<user>" in the temporary folder.
void TerminalLauncherTest::scriptsFollowTheFolderWithoutAPrivateRuntime_data() {
    QTest::addColumn<QString>("arrangement");
    QTest::addRow("runtime folder unset") << QStringLiteral("unset");
    QTest::addRow("runtime folder relative") << QStringLiteral("relative");
    QTest::addRow("runtime folder open to others") << QStringLiteral("open runtime");
}

void TerminalLauncherTest::scriptsFollowTheFolderWithoutAPrivateRuntime() {
    QFETCH(QString, arrangement);
    if (arrangement == QLatin1String("unset")) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (arrangement == QLatin1String("relative")) {
        // A relative XDG_RUNTIME_DIR is not accepted as the runtime folder.
        qputenv("XDG_RUNTIME_DIR", "run/user");
    } else {
        // A runtime folder readable by others is passed over in favour of the fallback.
        QVERIFY(::chmod(QFile::encodeName(m_runtime->path()).constData(), 0755) == 0);
    }
    DesktopTerminalLauncher terminal = launcher();
    terminal.launch(sample());
    const QString folder = fallbackFolder() + QStringLiteral("/veltrune");
    QCOMPARE(terminal.privateFolder(), folder);
    // The launcher created runtime-<user> itself, owner-only.
    QCOMPARE(modeOf(fallbackFolder()), mode_t(0700));
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(readAll(folder + QStringLiteral("/sign-in-codex.command")), DesktopTerminalLauncher::scriptText(sample()));
    // Nothing was created in the runtime folder that was passed over.
    QVERIFY(!QFileInfo::exists(m_runtime->filePath(QStringLiteral("veltrune"))));
}

void TerminalLauncherTest::foreignOwnedFolderRefused() {
    if (::geteuid() != 0) {
        QSKIP("Giving a folder to another user needs root");
    }
    const QString folder = m_runtime->filePath(QStringLiteral("veltrune"));
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0700) == 0);
    // The folder keeps mode 0700 but gets a different owner, so the refusal rests on ownership and
    // not on permissions.
    QVERIFY(::chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
    DesktopTerminalLauncher terminal = launcher();
    QVERIFY_THROWS_EXCEPTION(TerminalLaunchError, terminal.launch(sample()));
    QVERIFY(m_started->empty());
    QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden), QStringList());

    // A runtime folder of another user is not used: the script goes to the temporary folder's
    // private one, and nothing into theirs.
    QVERIFY(QDir().rmdir(folder));
    // The whole runtime folder now belongs to another user, so the launcher must fall back even
    // though its veltrune folder is gone.
    QVERIFY(::chown(QFile::encodeName(m_runtime->path()).constData(), 65534, 65534) == 0);
    terminal.launch(sample());
    QVERIFY(!QFile::exists(folder));
    QVERIFY(QFile::exists(fallbackFolder() + QStringLiteral("/veltrune/sign-in-codex.command")));
    // Gives the runtime folder back to root, the user running this test.
    QVERIFY(::chown(QFile::encodeName(m_runtime->path()).constData(), 0, 0) == 0);

    // A temporary folder's private one of another user is refused.
    const QByteArray fallback = QFile::encodeName(fallbackFolder());
    QVERIFY(QDir(fallbackFolder()).removeRecursively());
    // The fallback folder is private by mode but owned by another user. Unsetting XDG_RUNTIME_DIR
    // leaves it as the only candidate.
    QVERIFY(::mkdir(fallback.constData(), 0700) == 0 && ::chown(fallback.constData(), 65534, 65534) == 0);
    qunsetenv("XDG_RUNTIME_DIR");
    // Clears earlier starts so that the empty check covers only the next launch.
    m_started->clear();
    QVERIFY_THROWS_EXCEPTION(TerminalLaunchError, terminal.launch(sample()));
    QVERIFY(m_started->empty());
    QVERIFY(!QFile::exists(fallbackFolder() + QStringLiteral("/veltrune")));
}

void TerminalLauncherTest::badFileNames_data() {
    QTest::addColumn<QString>("name");
    // Each row is refused: an empty name, a name with a path separator, a leading dot, or a line
    // break.
    QTest::addRow("empty") << QString();
    QTest::addRow("parent") << QStringLiteral("../sign-in.command");
    QTest::addRow("folder") << QStringLiteral("a/b.command");
    QTest::addRow("hidden") << QStringLiteral(".sign-in.command");
    QTest::addRow("line break") << QStringLiteral("a\nb.command");
}

void TerminalLauncherTest::badFileNames() {
    QFETCH(QString, name);
    TerminalScript script = sample();
    script.fileName = name;
    DesktopTerminalLauncher terminal = launcher();
    QVERIFY_THROWS_EXCEPTION(TerminalLaunchError, terminal.launch(script));
    QVERIFY(m_started->empty());
    // A name such as ../sign-in.command, taken relative to the veltrune folder, would land in the
    // runtime folder, so that spot is checked.
    QVERIFY(!QFile::exists(m_runtime->filePath(QStringLiteral("sign-in.command"))));
}

void TerminalLauncherTest::startFailure() {
    // Must come before launcher(), whose start lambda copies this flag.
    m_startSucceeds = false;
    DesktopTerminalLauncher terminal = launcher();
    QVERIFY_THROWS_EXCEPTION(TerminalLaunchError, terminal.launch(sample()));
    // The failure is reported after exactly one start attempt.
    QCOMPARE(m_started->size(), std::size_t(1));
}

// Runs the tests without a GUI application. The moc include below supplies the Q_OBJECT code for a
// class declared in this .cpp file.
QTEST_GUILESS_MAIN(TerminalLauncherTest)
#include "tst_TerminalLauncher.moc"
