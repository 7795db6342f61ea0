// "Uninstall Veltrune…": finding the script, asking, the private command file, the terminal, and
// what happens when any of it fails.
#include "VeltruneSetup/shell/Uninstaller.h"

#include "VeltruneSetup/components/ViewTasks.h"
#include "platform/AppLocation.h"
#include "platform/DesktopTerminalLauncher.h"
#include "tests/support/screens/RecordingAlertPresenter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <sys/stat.h>

using namespace veltrune;
using namespace veltrune::test;
namespace fs = std::filesystem;

namespace {

// Creates missing parent folders, writes the bytes, and only then sets the mode, so a file meant
// to end read-only can still be written; a failed open ends the helper through QVERIFY and fails
// the test.
void writeFile(const fs::path& path, const QByteArray& text, fs::perms perms) {
    fs::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    fs::permissions(path, perms);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    // A file that can't be opened reads as "<missing>", which no expected content equals, so an
    // absent file fails a comparison instead of matching empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

unsigned mode(const QString& path) {
    struct stat info {};
    // lstat reports a link's own mode, not its target's; the mask keeps the permission, setuid,
    // setgid and sticky bits and drops the file type, so a private file compares as 0700, and a
    // path that can't be read gives 0.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

} // namespace

class UninstallerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Kept once, because init points TMPDIR into each test's own folder.
    void initTestCase() { m_temporary = qgetenv("TMPDIR"); }

    void init() {
        // Restored first, so the new temporary folder isn't made inside the previous test's
        // folder, which is removed when m_dir is replaced.
        qputenv("TMPDIR", m_temporary);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_root = m_dir->path().toStdString();
        m_runtime = m_root / "run";
        fs::create_directories(m_runtime);
        // Owner-only, as a private runtime folder is expected to be; sharedRuntimeFolderIsNotUsed
        // widens it to show the other case.
        fs::permissions(m_runtime, fs::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(m_runtime.string()));
        // The temporary folder, where the private folder goes without a private runtime folder,
        // is this test's own.
        fs::create_directories(m_root / "tmp");
        fs::permissions(m_root / "tmp", fs::perms::owner_all);
        qputenv("TMPDIR", QByteArray::fromStdString((m_root / "tmp").string()));
        // The apostrophe in the path checks the shell quoting in the command file.
        m_tree = m_root / "Ada's Apps" / "Veltrune";
        m_program = m_tree / "bin" / "Veltrune";
        // The recorded terminal opens, the quit count and the terminal failure switch start fresh
        // for each test.
        m_opened.clear();
        m_quits = 0;
        m_terminalFails = false;
    }

    void noUninstaller() {
        RecordingAlertPresenter alerts;
        // No script is written in either the tree or the data folder, so the uninstaller can't be
        // found.
        start(options());
        QCOMPARE(alerts.last().message, QStringLiteral("Veltrune's uninstaller isn't on this Mac."));
        QVERIFY(alerts.last().informativeText.startsWith(QStringLiteral("Download Veltrune again from ")));
        QVERIFY(alerts.last().informativeText.endsWith(QStringLiteral(" to get it.")));
        QVERIFY(!alerts.last().informativeText.contains(QStringLiteral("://")));
        QVERIFY(alerts.choose(QStringLiteral("OK")));
        QVERIFY(!fs::exists(m_runtime / "veltrune"));
        QCOMPARE(m_quits, 0);
    }

    void cancelWritesNothing() {
        RecordingAlertPresenter alerts;
        bundledScript();
        start(options());
        QCOMPARE(alerts.last().message, QStringLiteral("Uninstall Veltrune?"));
        QCOMPARE(alerts.last().style, Alert::Style::warning);
        QCOMPARE(alerts.last().buttons[0].title, QStringLiteral("Uninstall"));
        QVERIFY(alerts.last().buttons[0].isDefault);
        QVERIFY(alerts.choose(QStringLiteral("Cancel")));
        settle();
        QVERIFY(!fs::exists(m_runtime / "veltrune"));
        QVERIFY(m_opened.isEmpty());
        QCOMPARE(m_quits, 0);
    }

    void writesPrivateFilesOpensTheTerminalAndQuits() {
        RecordingAlertPresenter alerts;
        bundledScript();
        // The marker makes the tree the app's own, so the command gets "--app".
        markTree(m_tree);
        // Two runs check that the second overwrites the first run's files instead of failing on
        // them or adding new ones.
        for (int run = 0; run < 2; ++run) {
            start(options());
            QVERIFY(alerts.choose(QStringLiteral("Uninstall")));
            settle();
        }
        const QString folder = QString::fromStdString((m_runtime / "veltrune").string());
        const QString copied = folder + QStringLiteral("/uninstall.sh");
        const QString command = folder + QStringLiteral("/Uninstall Veltrune.command");
        QCOMPARE(readFile(copied), QByteArray("#!/bin/sh\necho bye\n"));
        // Each argument is single-quoted, and the quote in "Ada's" becomes '\'' (close, escaped
        // quote, reopen), so the shell reads the path as one word.
        QCOMPARE(readFile(command), QByteArray("#!/bin/sh\n/bin/bash '") + copied.toUtf8() + "' --app '" +
                                        QByteArray::fromStdString(m_root.string()) + "/Ada'\\''s Apps/Veltrune'\n");
        QCOMPARE(mode(copied), 0700u);
        QCOMPARE(mode(command), 0700u);
        QCOMPARE(mode(folder), 0700u);
        // A second run replaced the files: nothing else is in the folder.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 2);
        QCOMPARE(m_opened, (QStringList{command, command}));
        QCOMPARE(m_quits, 2);
        // Every alert shown was answered; none is left open.
        QVERIFY(alerts.open().isEmpty());
    }

    // The app in a prefix other programs share: the uninstaller gets no "--app" (it removes the
    // agent service only), and the confirmation says the app's files stay. With a tree of its
    // own, the confirmation is the usual one.
    void anAppInASharedPrefixKeepsItsFiles_data() {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<bool>("owned");
        // In these rows, the marked trees counted as the app's own are the two whose last folder
        // is named after the app; ~/.local and "opt/tools" are marked too but keep their files.
        QTest::addRow("~/.local") << "home/.local" << false;
        QTest::addRow("a marked tree of another name") << "opt/tools" << false;
        QTest::addRow("the moved copy") << "home/Applications/Veltrune" << true;
        QTest::addRow("a marked tree of its own") << "opt/veltrune" << true;
    }
    void anAppInASharedPrefixKeepsItsFiles() {
        QFETCH(QString, prefix);
        QFETCH(bool, owned);
        RecordingAlertPresenter alerts;
        m_tree = m_root / prefix.toStdString();
        m_program = m_tree / "bin" / "Veltrune";
        bundledScript();
        markTree(m_tree);
        start(options());
        const QString keeps = QStringLiteral(" Veltrune's own files stay where they are, because they share a folder with "
                                             "other programs.");
        // The shared-folder sentence ends the text exactly when the tree isn't the app's own.
        QCOMPARE(alerts.last().informativeText.endsWith(keeps), !owned);
        QVERIFY(alerts.last().informativeText.startsWith(QStringLiteral("This removes Veltrune and the service")));
        QVERIFY(alerts.choose(QStringLiteral("Uninstall")));
        settle();
        const QString folder = QString::fromStdString((m_runtime / "veltrune").string());
        const QByteArray command = readFile(folder + QStringLiteral("/Uninstall Veltrune.command"));
        QByteArray expected = "#!/bin/sh\n/bin/bash '" + folder.toUtf8() + "/uninstall.sh'";
        if (owned) {
            // Only an owned tree is passed, quoted, after "--app"; the copied script's path comes
            // first either way.
            expected += " --app '" + QByteArray::fromStdString(m_tree.string()) + "'";
        }
        QCOMPARE(command, expected + '\n');
        QCOMPARE(m_quits, 1);
    }

    void fallsBackToTheInstalledScript() {
        RecordingAlertPresenter alerts;
        // Only the installed copy under the data folder exists here; no script is written in the
        // tree.
        writeFile(m_root / "data" / "veltrune" / "versions" / "current" / "scripts" / "uninstall.sh", "#!/bin/sh\necho installed\n",
                  fs::perms::owner_all);
        start(options());
        QVERIFY(alerts.choose(QStringLiteral("Uninstall")));
        settle();
        // The copy placed in the private folder has the installed script's content.
        QCOMPARE(readFile(QString::fromStdString((m_runtime / "veltrune" / "uninstall.sh").string())),
                 QByteArray("#!/bin/sh\necho installed\n"));
    }

    // A runtime folder others can write to is not used: the files go to the user's private
    // folder in the temporary folder.
    void sharedRuntimeFolderIsNotUsed() {
        RecordingAlertPresenter alerts;
        bundledScript();
        // Mode 0777: group and others may write, which makes the runtime folder unusable.
        fs::permissions(m_runtime, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_all);
        start(options());
        QVERIFY(alerts.choose(QStringLiteral("Uninstall")));
        settle();
        QVERIFY(!fs::exists(m_runtime / "veltrune"));
        // The fallback is the per-user folder in this test's own temporary folder, made
        // owner-only.
        const fs::path folder = fallbackFolder() / "veltrune";
        QCOMPARE(mode(QString::fromStdString(folder.string())), 0700u);
        QCOMPARE(m_opened, QStringList{QString::fromStdString((folder / "Uninstall Veltrune.command").string())});
        QCOMPARE(m_quits, 1);
    }

    // No private folder can be had (the temporary one is another user's): nothing is written,
    // and the person is told the command to run.
    void noPrivateFolderIsRefused() {
        // Without root, chown to another user fails, so the case can't be set up.
        if (::geteuid() != 0) {
            QSKIP("giving a folder to another user needs root");
        }
        RecordingAlertPresenter alerts;
        bundledScript();
        // With no runtime folder set, the temporary folder's per-user folder is the only
        // candidate.
        qunsetenv("XDG_RUNTIME_DIR");
        fs::create_directories(fallbackFolder());
        // Hands the per-user folder to a different user and group id, so it can't serve as this
        // user's private folder.
        QCOMPARE(::chown(fallbackFolder().c_str(), 65534, 65534), 0);
        start(options());
        QVERIFY(alerts.choose(QStringLiteral("Uninstall")));
        settle();
        expectFailureAlert(alerts);
        QVERIFY(!fs::exists(fallbackFolder() / "veltrune"));
        QCOMPARE(m_quits, 0);
    }

    void linkPlantedInThePrivateFolderIsNotFollowed() {
        RecordingAlertPresenter alerts;
        bundledScript();
        fs::create_directories(m_runtime / "veltrune");
        fs::permissions(m_runtime / "veltrune", fs::perms::owner_all);
        const fs::path victim = m_root / "victim";
        writeFile(victim, "keep", fs::perms::owner_read | fs::perms::owner_write);
        // A link planted where the script copy goes, pointing at a file that must keep its
        // content.
        fs::create_symlink(victim, m_runtime / "veltrune" / "uninstall.sh");
        start(options());
        QVERIFY(alerts.choose(QStringLiteral("Uninstall")));
        settle();
        QCOMPARE(readFile(QString::fromStdString(victim.string())), QByteArray("keep"));
        // After the run, the path is no longer a link.
        QVERIFY(!fs::is_symlink(m_runtime / "veltrune" / "uninstall.sh"));
    }

    void noTerminalKeepsTheAppRunning() {
        RecordingAlertPresenter alerts;
        bundledScript();
        // Makes the terminal step throw TerminalLaunchError, as when no terminal emulator is
        // found.
        m_terminalFails = true;
        start(options());
        QVERIFY(alerts.choose(QStringLiteral("Uninstall")));
        settle();
        expectFailureAlert(alerts);
        QCOMPARE(m_quits, 0);
    }

private:
    // "runtime-<user>" in this test's temporary folder.
    fs::path fallbackFolder() const {
        // Looks up the effective user's name to build the folder's name.
        const passwd* entry = ::getpwuid(::geteuid());
        return m_root / "tmp" / (std::string("runtime-") + entry->pw_name);
    }

    void bundledScript() {
        // Writes the script kept inside the tree, the one every test but
        // fallsBackToTheInstalledScript and noUninstaller sets up.
        writeFile(m_tree / "lib" / "veltrune" / "runtime" / "scripts" / "uninstall.sh", "#!/bin/sh\necho bye\n",
                  fs::perms::owner_all);
    }

    static void markTree(const fs::path& tree) {
        // Writes AppLocation's marker and a program file at the program path the options give.
        writeFile(AppLocation::markerOf(tree), AppLocation::markerText(), fs::perms::owner_read | fs::perms::owner_write);
        writeFile(tree / "bin" / "Veltrune", "program", fs::perms::owner_all);
    }

    void expectFailureAlert(RecordingAlertPresenter& alerts) {
        QCOMPARE(alerts.last().message, QStringLiteral("Veltrune couldn't start its uninstaller."));
        // The expected path is whichever script this test wrote, the tree's one first, and the
        // alert quotes that original, not the private copy.
        const fs::path script = fs::exists(m_tree / "lib" / "veltrune" / "runtime" / "scripts" / "uninstall.sh")
                                    ? m_tree / "lib" / "veltrune" / "runtime" / "scripts" / "uninstall.sh"
                                    : m_root / "data" / "veltrune" / "versions" / "current" / "scripts" / "uninstall.sh";
        QCOMPARE(alerts.last().informativeText,
                 QStringLiteral("Run this in Terminal: '") + QString::fromStdString(script.string()) + QLatin1Char('\''));
        QVERIFY(alerts.choose(QStringLiteral("OK")));
        settle();
    }

    Uninstaller::Options options() {
        // The launcher is captured by shared pointer, so it lives as long as the writePrivateFile
        // callback; private files are written for real, while opening the terminal and quitting
        // are only recorded.
        auto launcher = std::make_shared<DesktopTerminalLauncher>();
        Uninstaller::Options options;
        options.tree = m_tree;
        options.program = m_program;
        options.home = m_root / "home";
        options.dataHome = m_root / "data";
        options.writePrivateFile = [launcher](const QString& name, const QByteArray& content) {
            return launcher->writePrivateFile(name, content);
        };
        options.openInTerminal = [this](const QString& path) {
            if (m_terminalFails) {
                throw TerminalLaunchError("No terminal emulator was found");
            }
            m_opened.append(path);
        };
        options.quit = [this] { ++m_quits; };
        return options;
    }

    void start(Uninstaller::Options options) {
        // Runs the confirmation as a task named "uninstall", then turns the event loop so the task
        // reaches its first alert before the test looks.
        launchTask(Uninstaller::confirmUninstall(std::move(options)), "uninstall");
        settle();
    }

    static void settle() {
        // A fixed five passes of the event loop, enough for the task's next step to run after an
        // alert is answered.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // TMPDIR as the test found it.
    QByteArray m_temporary;
    // This test's temporary folder; every other path sits under it.
    fs::path m_root;
    // Used as XDG_RUNTIME_DIR, where the private folder "veltrune" goes when the runtime folder is
    // owner-only.
    fs::path m_runtime;
    // The app's tree; anAppInASharedPrefixKeepsItsFiles moves it for each row.
    fs::path m_tree;
    fs::path m_program;
    // Paths handed to openInTerminal, in order.
    QStringList m_opened;
    int m_quits = 0;
    bool m_terminalFails = false;
};

QTEST_MAIN(UninstallerTest)
#include "tst_Uninstaller.moc"
