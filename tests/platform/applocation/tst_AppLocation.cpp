// Where the app runs from, moving its install tree, its desktop entry and its uninstaller.
#include "platform/AppLocation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using namespace veltrune;
namespace fs = std::filesystem;

namespace {

// Creates the missing parent folders, writes the text, and only then applies the permissions, so a
// file without owner_write can still be written first. QVERIFY here returns only from this helper,
// so the calling test carries on even after a failed open.
void writeFile(const fs::path& path, const QByteArray& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    fs::permissions(path, perms);
}

// A missing or unreadable file reads as "<missing>", so a comparison with expected content fails
// visibly instead of matching an empty result.
QByteArray readFile(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A small install tree as the install lays it out: the program, the install's marker, a runtime
// script and a link inside it. `content` tells the program of one tree from another's.
void makeTree(const fs::path& tree, const QByteArray& content) {
    // The program and the runtime script get owner_all so they are executable, as the install
    // would leave them.
    writeFile(tree / "bin" / "Veltrune", content, fs::perms::owner_all);
    writeFile(AppLocation::markerOf(tree), AppLocation::markerText());
    writeFile(tree / "lib" / "veltrune" / "runtime" / "scripts" / "uninstall.sh", "#!/bin/sh\n", fs::perms::owner_all);
    // The link target is relative and resolved from lib/veltrune, so a copy that keeps the link
    // still points inside its own tree.
    fs::create_symlink("runtime/scripts", tree / "lib" / "veltrune" / "scripts");
}

// Every entry below `folder`, as paths relative to it.
QStringList treeEntries(const fs::path& folder) {
    // recursive_directory_iterator does not descend through directory links by default. So
    // lib/veltrune/scripts is listed, but the files reached through it are not. The sort makes
    // comparisons independent of iteration order.
    QStringList names;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        names.append(QString::fromStdString(entry.path().lexically_relative(folder).string()));
    }
    names.sort();
    return names;
}

QStringList entries(const fs::path& folder) {
    // Lists top-level names only; the tests use it to show that no staging folder is left beside
    // the destination.
    QStringList names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.append(QString::fromStdString(entry.path().filename().string()));
    }
    names.sort();
    return names;
}

} // namespace

class AppLocationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function: a fresh temporary folder replaces the previous one, which
    // QTemporaryDir removes when it is destroyed.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_root = m_dir->path().toStdString();
    }

    void distributed() {
        // The second field must be present and non-empty: both std::nullopt and an empty string
        // count as not distributed.
        QVERIFY(AppLocation::isDistributed(Bundle("/r", QStringLiteral("412"), QStringLiteral("1.0"), QStringLiteral("1"))));
        QVERIFY(!AppLocation::isDistributed(Bundle("/r", std::nullopt, QStringLiteral("1.0"), QStringLiteral("1"))));
        QVERIFY(!AppLocation::isDistributed(Bundle("/r", QString(), QStringLiteral("1.0"), QStringLiteral("1"))));
    }

    void transient_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("transient");
        QTest::addRow("usb stick") << "/media/ada/VELTRUNE/bin/Veltrune" << true;
        QTest::addRow("udisks") << "/run/media/ada/VELTRUNE/bin/Veltrune" << true;
        QTest::addRow("AppImage") << "/tmp/.mount_VeltruXa1b2c/usr/bin/Veltrune" << true;
        QTest::addRow("home") << "/home/ada/Applications/Veltrune/bin/Veltrune" << false;
        QTest::addRow("system") << "/usr/bin/Veltrune" << false;
        QTest::addRow("media as a name inside") << "/home/ada/media/bin/Veltrune" << false;
        QTest::addRow("plain tmp") << "/tmp/build/bin/Veltrune" << false;
        // The ".." row is not transient, so the path is judged after ".." is resolved, not by its
        // leading text. "media" also counts only as the first component.
        QTest::addRow("dot-dot out of media") << "/media/../home/ada/bin/Veltrune" << false;
    }
    void transient() {
        QFETCH(QString, program);
        QFETCH(bool, transient);
        QCOMPARE(AppLocation::isTransient(program.toStdString()), transient);
    }

    void theInstallWritesTheMarker() {
        // The marker the install rule lays out is the one the app looks for.
        QFile installed(QStringLiteral(VELTRUNE_SOURCE_DIR "/VeltruneSetup/resources/app/install-tree"));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        QVERIFY(installed.readAll().startsWith(AppLocation::markerText()));
        QCOMPARE(AppLocation::markerOf("/opt/veltrune"), fs::path("/opt/veltrune/lib/veltrune/install-tree"));
    }

    // A tree carries the marker only when the marker is a regular file whose text begins with
    // markerText. A link to such a file or a folder with the marker's name does not count.
    void marker_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("carries");
        QTest::addRow("the marker") << "marker" << true;
        QTest::addRow("none") << "none" << false;
        QTest::addRow("another text") << "other" << false;
        QTest::addRow("a link to a marker") << "link" << false;
        QTest::addRow("a folder of that name") << "folder" << false;
    }
    void marker() {
        QFETCH(QString, kind);
        QFETCH(bool, carries);
        const fs::path tree = m_root / "tree";
        const fs::path marker = AppLocation::markerOf(tree);
        // The parent folder is created for every row, so the "none" row has lib/veltrune but no
        // marker.
        fs::create_directories(marker.parent_path());
        if (kind == QLatin1String("marker")) {
            writeFile(marker, AppLocation::markerText() + "more lines\n");
        } else if (kind == QLatin1String("other")) {
            writeFile(marker, "Something else\n");
        } else if (kind == QLatin1String("link")) {
            writeFile(m_root / "elsewhere", AppLocation::markerText());
            fs::create_symlink(m_root / "elsewhere", marker);
        } else if (kind == QLatin1String("folder")) {
            fs::create_directories(marker);
        }
        QCOMPARE(AppLocation::carriesMarker(tree), carries);
    }

    // Where "--app" may point: never a place other programs share, whatever it holds.
    void sharedPlaces_data() {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<bool>("shared");
        // Shared places include the root and system prefixes, the home folder (with or without a
        // trailing slash), ~/.local, mount folders and the root of a medium, and any relative
        // path. A folder of its own beneath any of these is not shared.
        QTest::addRow("/") << "/" << true;
        QTest::addRow("/usr") << "/usr" << true;
        QTest::addRow("/usr/local") << "/usr/local" << true;
        QTest::addRow("/opt") << "/opt" << true;
        QTest::addRow("/home") << "/home" << true;
        QTest::addRow("the home folder") << "/home/ada" << true;
        QTest::addRow("the home folder, with a slash") << "/home/ada/" << true;
        QTest::addRow("~/.local") << "/home/ada/.local" << true;
        QTest::addRow("a user's mounts") << "/media/ada" << true;
        QTest::addRow("a medium") << "/media/ada/STICK" << true;
        QTest::addRow("a medium under /run") << "/run/media/ada/STICK" << true;
        QTest::addRow("/mnt") << "/mnt" << true;
        QTest::addRow("a medium under /mnt") << "/mnt/backup" << true;
        QTest::addRow("relative") << "opt/veltrune" << true;
        QTest::addRow("the moved copy") << "/home/ada/Applications/Veltrune" << false;
        QTest::addRow("a tree of its own") << "/opt/veltrune" << false;
        QTest::addRow("on a medium, a tree of its own") << "/media/ada/STICK/Veltrune" << false;
    }
    void sharedPlaces() {
        QFETCH(QString, tree);
        QFETCH(bool, shared);
        QCOMPARE(AppLocation::isSharedPlace(tree.toStdString(), "/home/ada"), shared);
    }

    // The tree the uninstaller may remove, for where the program runs from. Each tree but the
    // last two carries the install's marker.
    void ownedTree_data() {
        // Rows with a relative path get a program and a marker at the tree two levels up, except
        // the "unmarked/" row. So being marked is not enough: the tree must not be the home folder
        // or a shared place, the program must sit in bin, and the tree's name must match the two
        // accepted rows.
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("owned");
        QTest::addRow("~/.local/bin") << "home/ada/.local/bin/Veltrune" << "";
        QTest::addRow("/usr/bin") << "/usr/bin/Veltrune" << "";
        QTest::addRow("/usr/local/bin") << "/usr/local/bin/Veltrune" << "";
        QTest::addRow("a bare program on a medium") << "/media/ada/STICK/Veltrune" << "";
        QTest::addRow("a medium's bin") << "/media/ada/STICK/bin/Veltrune" << "";
        QTest::addRow("the moved copy") << "home/ada/Applications/Veltrune/bin/Veltrune" << "home/ada/Applications/Veltrune";
        QTest::addRow("a marked tree of its own") << "opt/veltrune/bin/Veltrune" << "opt/veltrune";
        QTest::addRow("a marked tree of another name") << "opt/tools/bin/Veltrune" << "";
        QTest::addRow("the home folder as the prefix") << "home/ada/bin/Veltrune" << "";
        QTest::addRow("a tree without the marker") << "unmarked/Veltrune/bin/Veltrune" << "";
        QTest::addRow("a program not in bin") << "srv/Veltrune/libexec/Veltrune" << "";
    }
    void ownedTree() {
        QFETCH(QString, program);
        QFETCH(QString, owned);
        const fs::path home = m_root / "home" / "ada";
        // Relative rows live in the temporary folder (as if it were "/"); absolute rows are the
        // machine's own paths.
        const fs::path path = fs::path(program.toStdString()).is_absolute() ? fs::path(program.toStdString())
                                                                            : m_root / program.toStdString();
        // Rows with an absolute path are real system paths and nothing is written for them. The
        // "unmarked/" row gets the program but no marker.
        if (!program.startsWith(QLatin1Char('/')) && !program.startsWith(QLatin1String("unmarked/"))) {
            const fs::path tree = path.parent_path().parent_path();
            writeFile(path, "program", fs::perms::owner_all);
            writeFile(AppLocation::markerOf(tree), AppLocation::markerText());
        } else if (!program.startsWith(QLatin1Char('/'))) {
            writeFile(path, "program", fs::perms::owner_all);
        }
        const std::optional<fs::path> expected =
            owned.isEmpty() ? std::nullopt : std::optional<fs::path>(m_root / owned.toStdString());
        QCOMPARE(AppLocation::ownedTree(path, home), expected);
    }

    void aLinkedTreeIsNotOwned() {
        makeTree(m_root / "real" / "Veltrune", "x");
        fs::create_directories(m_root / "opt");
        // The tree is reached through a link: even though the real tree behind it is marked and
        // named like the app's, the linked path yields no owned tree.
        fs::create_symlink(m_root / "real" / "Veltrune", m_root / "opt" / "Veltrune");
        QCOMPARE(AppLocation::ownedTree(m_root / "opt" / "Veltrune" / "bin" / "Veltrune", m_root / "home"), std::nullopt);
    }

    void appTree() {
        makeTree(m_root / "media" / "V", "x");
        // A tree counts only in the bin/Veltrune layout with the marker at its root. The program
        // beside other files and the media/bin path have no marker where the tree would be.
        QCOMPARE(AppLocation::appTreeOf(m_root / "media" / "V" / "bin" / "Veltrune"),
                 std::optional<fs::path>(m_root / "media" / "V"));
        // A bare program beside other files is no tree of the app's.
        QCOMPARE(AppLocation::appTreeOf(m_root / "media" / "V" / "Veltrune"), std::nullopt);
        QCOMPARE(AppLocation::appTreeOf(m_root / "media" / "bin" / "Veltrune"), std::nullopt);
    }

    void treeAndProgram() {
        // These paths do not exist, so all three results are derived from the path text alone: the
        // install tree is two levels above the program, the program is the tree plus bin/Veltrune,
        // and the destination is home/Applications/Veltrune.
        QCOMPARE(AppLocation::installTreeOf("/media/ada/V/bin/Veltrune"), fs::path("/media/ada/V"));
        QCOMPARE(AppLocation::program("/home/ada/Applications/Veltrune"), fs::path("/home/ada/Applications/Veltrune/bin/Veltrune"));
        QCOMPARE(AppLocation::destination("/home/ada"), fs::path("/home/ada/Applications/Veltrune"));
    }

    // Something of the user's at the destination is no earlier copy: it stays as it is, and
    // nothing is written beside it.
    void aUsersFolderAtTheDestinationIsKept_data() {
        QTest::addColumn<QString>("kind");
        QTest::addRow("a folder with notes") << "folder";
        QTest::addRow("an empty folder") << "empty";
        QTest::addRow("a file") << "file";
        QTest::addRow("a link to an earlier copy") << "link";
    }
    void aUsersFolderAtTheDestinationIsKept() {
        QFETCH(QString, kind);
        const fs::path source = m_root / "media" / "V";
        makeTree(source, "new");
        const fs::path destination = AppLocation::destination(m_root / "home");
        if (kind == QLatin1String("folder")) {
            writeFile(destination / "notes.txt", "mine");
        } else if (kind == QLatin1String("empty")) {
            fs::create_directories(destination);
        } else if (kind == QLatin1String("file")) {
            // The "file" row puts a plain file where the destination folder would go.
            writeFile(destination, "mine");
        } else {
            makeTree(m_root / "old", "old");
            fs::create_directories(destination.parent_path());
            // The link row shows that even a link to a marked older copy is refused rather than
            // replaced.
            fs::create_symlink(m_root / "old", destination);
        }
        // Everything under Applications is captured before the move, so the later comparison
        // proves that nothing was added, moved or removed when the move throws.
        const QStringList before = treeEntries(destination.parent_path());
        QVERIFY_THROWS_EXCEPTION(AppLocationError, AppLocation::moveInstallTree(source, destination));
        QCOMPARE(treeEntries(destination.parent_path()), before);
        if (kind == QLatin1String("folder")) {
            QCOMPARE(readFile(destination / "notes.txt"), QByteArray("mine"));
        }
    }

    void aSourceWithoutTheMarkerIsNotCopied() {
        const fs::path source = m_root / "media" / "V";
        makeTree(source, "new");
        fs::remove(AppLocation::markerOf(source));
        const fs::path destination = AppLocation::destination(m_root / "home");
        // With the marker removed, the move throws before the destination is created.
        QVERIFY_THROWS_EXCEPTION(AppLocationError, AppLocation::moveInstallTree(source, destination));
        QVERIFY(!fs::exists(destination));
    }

    // What lies beside the app's files in its tree (other programs in a shared "bin", a
    // medium's own files) is not the app's and does not go with it.
    void onlyTheInstallLayoutIsCopied() {
        const fs::path source = m_root / "media" / "STICK";
        makeTree(source, "new");
        writeFile(source / "bin" / "veltrune-thermals", "helper", fs::perms::owner_all);
        writeFile(source / "share" / "applications" / "veltrune.desktop", "entry");
        writeFile(source / "bin" / "other-program", "other", fs::perms::owner_all);
        writeFile(source / "lib" / "libother.so", "other");
        writeFile(source / "Photos" / "holiday.jpg", "photo");
        const fs::path destination = AppLocation::destination(m_root / "home");
        AppLocation::moveInstallTree(source, destination);
        // Both lists are joined into one string so a failure prints them in full.
        QCOMPARE(treeEntries(destination).join(QLatin1Char(' ')),
                 QStringList({"bin", "bin/Veltrune", "bin/veltrune-thermals", "lib", "lib/veltrune",
                              "lib/veltrune/install-tree", "lib/veltrune/runtime", "lib/veltrune/runtime/scripts",
                              "lib/veltrune/runtime/scripts/uninstall.sh", "lib/veltrune/scripts", "share",
                              "share/applications", "share/applications/veltrune.desktop"})
                     .join(QLatin1Char(' ')));
        // The copy carries the marker, so a later move or uninstall recognizes it as the app's
        // tree.
        QVERIFY(AppLocation::carriesMarker(destination));
    }

    void moveToAFreshDestination() {
        const fs::path source = m_root / "media" / "V";
        makeTree(source, "new");
        const fs::path destination = AppLocation::destination(m_root / "home");
        AppLocation::moveInstallTree(source, destination);
        QCOMPARE(readFile(destination / "bin" / "Veltrune"), QByteArray("new"));
        // The scripts link is copied as a link, not as a folder of copied files.
        QVERIFY(fs::is_symlink(destination / "lib" / "veltrune" / "scripts"));
        // Only the finished copy is left in Applications, with no staging folder beside it.
        QCOMPARE(entries(destination.parent_path()), QStringList{QStringLiteral("Veltrune")});
        // The source stays where it is.
        QVERIFY(fs::exists(source / "bin" / "Veltrune"));
    }

    void moveReplacesAnOlderCopyAndLeavesNoStaging() {
        const fs::path source = m_root / "media" / "V";
        makeTree(source, "new");
        const fs::path destination = AppLocation::destination(m_root / "home");
        makeTree(destination, "old");
        writeFile(destination / "only-in-old", "x");
        AppLocation::moveInstallTree(source, destination);
        QCOMPARE(readFile(destination / "bin" / "Veltrune"), QByteArray("new"));
        // The older copy is replaced as a whole: a file found only in the old tree does not
        // survive, so the new tree is not merged over it.
        QVERIFY(!fs::exists(destination / "only-in-old"));
        QCOMPARE(entries(destination.parent_path()), QStringList{QStringLiteral("Veltrune")});
    }

    void failedCopyKeepsTheOlderCopyAndLeavesNoStaging() {
        const fs::path destination = AppLocation::destination(m_root / "home");
        makeTree(destination, "old");
        // A source that does not exist throws, and the older copy's program keeps its "old"
        // content.
        QVERIFY_THROWS_EXCEPTION(AppLocationError, AppLocation::moveInstallTree(m_root / "no-such-tree", destination));
        QCOMPARE(readFile(destination / "bin" / "Veltrune"), QByteArray("old"));
        QCOMPARE(entries(destination.parent_path()), QStringList{QStringLiteral("Veltrune")});
    }

    void applicationsFolderThatIsAFile() {
        const fs::path source = m_root / "media" / "V";
        makeTree(source, "new");
        // A file named Applications blocks the destination's parent folder, so the move must throw
        // rather than create the folder.
        writeFile(m_root / "home" / "Applications", "not a folder");
        QVERIFY_THROWS_EXCEPTION(AppLocationError, AppLocation::moveInstallTree(source, AppLocation::destination(m_root / "home")));
    }

    void desktopEntryRegistersTheLinks() {
        const fs::path folder = m_root / "applications";
        AppLocation::registerApplication("/home/ada lovelace/Applications/Veltrune/bin/Veltrune", folder);
        const QByteArray entry = readFile(folder / "veltrune.desktop");
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        // The program path contains a space, so Exec quotes it and appends %u for the link passed
        // in.
        QVERIFY(entry.contains("\nExec=\"/home/ada lovelace/Applications/Veltrune/bin/Veltrune\" %u\n"));
        QVERIFY(entry.contains("\nMimeType=x-scheme-handler/veltrune;\n"));
        // A newline in the path would break the entry's one-key-per-line format, so registration
        // throws instead.
        QVERIFY_THROWS_EXCEPTION(AppLocationError, AppLocation::registerApplication("/home/a\nb/bin/Veltrune", folder));
    }

    void uninstallerLookupOrder() {
        const fs::path tree = m_root / "tree";
        const fs::path data = m_root / "data";
        const fs::path bundled = tree / "lib" / "veltrune" / "runtime" / "scripts" / "uninstall.sh";
        const fs::path installed = data / "veltrune" / "versions" / "current" / "scripts" / "uninstall.sh";
        // With neither script present there is no uninstaller.
        QCOMPARE(AppLocation::uninstaller(tree, data), std::nullopt);
        writeFile(installed, "#!/bin/sh\n", fs::perms::owner_all);
        QCOMPARE(AppLocation::uninstaller(tree, data), std::optional<fs::path>(installed));
        // The bundled script counts only when it can be run.
        writeFile(bundled, "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
        // Root bypasses most permission checks, so the case of a non-executable script is asserted
        // only for other users.
        if (::geteuid() != 0) {
            QCOMPARE(AppLocation::uninstaller(tree, data), std::optional<fs::path>(installed));
        }
        fs::permissions(bundled, fs::perms::owner_all);
        QCOMPARE(AppLocation::uninstaller(tree, data), std::optional<fs::path>(bundled));
        // A folder of that name is no script.
        fs::remove(bundled);
        // A folder, even one whose permissions allow entering it, is not taken as the bundled
        // script, so lookup falls back to the installed one.
        fs::create_directories(bundled);
        QCOMPARE(AppLocation::uninstaller(tree, data), std::optional<fs::path>(installed));
    }

    void uninstallCommandText_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QByteArray>("text");
        // The command is a sh script that runs the uninstaller through /bin/bash, with every word
        // single-quoted. "--app" and the tree are added only when a tree is given. A single quote
        // becomes '\'' and all other shell characters stay literal inside the quotes.
        QTest::addRow("no tree of its own: no --app") << "/run/user/1000/veltrune/uninstall.sh" << QString()
                                                     << QByteArray("#!/bin/sh\n/bin/bash '/run/user/1000/veltrune/uninstall.sh'\n");
        QTest::addRow("plain") << "/run/user/1000/veltrune/uninstall.sh" << "/home/ada/Applications/Veltrune"
                               << QByteArray("#!/bin/sh\n/bin/bash '/run/user/1000/veltrune/uninstall.sh' --app "
                                             "'/home/ada/Applications/Veltrune'\n");
        QTest::addRow("spaces and quotes") << "/run/user/1000/veltrune/uninstall.sh" << "/home/ada's files/My Apps/Veltrune"
                                           << QByteArray("#!/bin/sh\n/bin/bash '/run/user/1000/veltrune/uninstall.sh' --app "
                                                         "'/home/ada'\\''s files/My Apps/Veltrune'\n");
        QTest::addRow("shell characters stay words") << "/tmp/x/uninstall.sh" << "/home/$(id)/`a`;b\"c\\d"
                                                     << QByteArray("#!/bin/sh\n/bin/bash '/tmp/x/uninstall.sh' --app "
                                                                   "'/home/$(id)/`a`;b\"c\\d'\n");
    }
    void uninstallCommandText() {
        QFETCH(QString, script);
        QFETCH(QString, tree);
        QFETCH(QByteArray, text);
        // A null QString in the row stands for "no tree" and becomes std::nullopt.
        QCOMPARE(AppLocation::uninstallCommand(script, tree.isNull() ? std::nullopt : std::optional<QString>(tree)), text);
    }

    void uninstallCommandRunsTheScriptWithTheTree() {
        // The command file, run by a real shell, hands the tree to the script intact.
        const fs::path folder = m_root / "it's here";
        const fs::path script = folder / "uninstall.sh";
        // The script writes its first two arguments, joined by "|", to a file named out beside
        // itself, found through dirname "$0".
        writeFile(script, "printf '%s|%s' \"$1\" \"$2\" > \"$(dirname \"$0\")/out\"\n", fs::perms::owner_all);
        // The tree contains an apostrophe, double quotes and $HOME, which must reach the script
        // unexpanded.
        const QString tree = QStringLiteral("/home/ada's \"tree\" $HOME");
        const fs::path command = folder / "Uninstall Veltrune.command";
        writeFile(command, AppLocation::uninstallCommand(QString::fromStdString(script.string()), tree),
                  fs::perms::owner_all);
        // The command file must exit with 0, and the out file must show "--app" followed by the
        // tree exactly as given.
        QCOMPARE(QProcess::execute(QStringLiteral("/bin/sh"), {QString::fromStdString(command.string())}), 0);
        QCOMPARE(QString::fromUtf8(readFile(folder / "out")), QStringLiteral("--app|") + tree);
    }

private:
    // Owns the current test's temporary folder; init replaces it before each test, and m_root
    // holds its path as a std::filesystem path.
    std::unique_ptr<QTemporaryDir> m_dir;
    fs::path m_root;
};

// Builds a main function that runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(AppLocationTest)
#include "tst_AppLocation.moc"
