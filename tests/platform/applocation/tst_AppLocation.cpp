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

void writeFile(const fs::path& path, const QByteArray& text, fs::perms perms = fs::perms::owner_read | fs::perms::owner_write) {
    fs::create_directories(path.parent_path());
    QFile file(QString::fromStdString(path.string()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    fs::permissions(path, perms);
}

QByteArray readFile(const fs::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A small install tree: the program, a runtime script and a link inside it.
void makeTree(const fs::path& tree, const QByteArray& marker) {
    writeFile(tree / "bin" / "Veltrune", marker, fs::perms::owner_all);
    writeFile(tree / "lib" / "veltrune" / "runtime" / "scripts" / "uninstall.sh", "#!/bin/sh\n", fs::perms::owner_all);
    fs::create_symlink("runtime/scripts", tree / "lib" / "veltrune" / "scripts");
}

QStringList entries(const fs::path& folder) {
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
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_root = m_dir->path().toStdString();
    }

    void distributed() {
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
        QTest::addRow("dot-dot out of media") << "/media/../home/ada/bin/Veltrune" << false;
    }
    void transient() {
        QFETCH(QString, program);
        QFETCH(bool, transient);
        QCOMPARE(AppLocation::isTransient(program.toStdString()), transient);
    }

    void treeAndProgram() {
        QCOMPARE(AppLocation::installTreeOf("/media/ada/V/bin/Veltrune"), fs::path("/media/ada/V"));
        QCOMPARE(AppLocation::program("/home/ada/Applications/Veltrune"), fs::path("/home/ada/Applications/Veltrune/bin/Veltrune"));
        QCOMPARE(AppLocation::destination("/home/ada"), fs::path("/home/ada/Applications/Veltrune"));
    }

    void moveToAFreshDestination() {
        const fs::path source = m_root / "media" / "V";
        makeTree(source, "new");
        const fs::path destination = AppLocation::destination(m_root / "home");
        AppLocation::moveInstallTree(source, destination);
        QCOMPARE(readFile(destination / "bin" / "Veltrune"), QByteArray("new"));
        QVERIFY(fs::is_symlink(destination / "lib" / "veltrune" / "scripts"));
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
        QVERIFY(!fs::exists(destination / "only-in-old"));
        QCOMPARE(entries(destination.parent_path()), QStringList{QStringLiteral("Veltrune")});
    }

    void failedCopyKeepsTheOlderCopyAndLeavesNoStaging() {
        const fs::path destination = AppLocation::destination(m_root / "home");
        makeTree(destination, "old");
        QVERIFY_THROWS_EXCEPTION(AppLocationError, AppLocation::moveInstallTree(m_root / "no-such-tree", destination));
        QCOMPARE(readFile(destination / "bin" / "Veltrune"), QByteArray("old"));
        QCOMPARE(entries(destination.parent_path()), QStringList{QStringLiteral("Veltrune")});
    }

    void applicationsFolderThatIsAFile() {
        const fs::path source = m_root / "media" / "V";
        makeTree(source, "new");
        writeFile(m_root / "home" / "Applications", "not a folder");
        QVERIFY_THROWS_EXCEPTION(AppLocationError, AppLocation::moveInstallTree(source, AppLocation::destination(m_root / "home")));
    }

    void desktopEntryRegistersTheLinks() {
        const fs::path folder = m_root / "applications";
        AppLocation::registerApplication("/home/ada lovelace/Applications/Veltrune/bin/Veltrune", folder);
        const QByteArray entry = readFile(folder / "veltrune.desktop");
        QVERIFY(entry.startsWith("[Desktop Entry]\n"));
        QVERIFY(entry.contains("\nExec=\"/home/ada lovelace/Applications/Veltrune/bin/Veltrune\" %u\n"));
        QVERIFY(entry.contains("\nMimeType=x-scheme-handler/veltrune;\n"));
        QVERIFY_THROWS_EXCEPTION(AppLocationError, AppLocation::registerApplication("/home/a\nb/bin/Veltrune", folder));
    }

    void uninstallerLookupOrder() {
        const fs::path tree = m_root / "tree";
        const fs::path data = m_root / "data";
        const fs::path bundled = tree / "lib" / "veltrune" / "runtime" / "scripts" / "uninstall.sh";
        const fs::path installed = data / "veltrune" / "versions" / "current" / "scripts" / "uninstall.sh";
        QCOMPARE(AppLocation::uninstaller(tree, data), std::nullopt);
        writeFile(installed, "#!/bin/sh\n", fs::perms::owner_all);
        QCOMPARE(AppLocation::uninstaller(tree, data), std::optional<fs::path>(installed));
        // The bundled script counts only when it can be run.
        writeFile(bundled, "#!/bin/sh\n", fs::perms::owner_read | fs::perms::owner_write);
        if (::geteuid() != 0) {
            QCOMPARE(AppLocation::uninstaller(tree, data), std::optional<fs::path>(installed));
        }
        fs::permissions(bundled, fs::perms::owner_all);
        QCOMPARE(AppLocation::uninstaller(tree, data), std::optional<fs::path>(bundled));
        // A folder of that name is no script.
        fs::remove(bundled);
        fs::create_directories(bundled);
        QCOMPARE(AppLocation::uninstaller(tree, data), std::optional<fs::path>(installed));
    }

    void uninstallCommandText_data() {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QByteArray>("text");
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
        QCOMPARE(AppLocation::uninstallCommand(script, tree), text);
    }

    void uninstallCommandRunsTheScriptWithTheTree() {
        // The command file, run by a real shell, hands the tree to the script intact.
        const fs::path folder = m_root / "it's here";
        const fs::path script = folder / "uninstall.sh";
        writeFile(script, "printf '%s|%s' \"$1\" \"$2\" > \"$(dirname \"$0\")/out\"\n", fs::perms::owner_all);
        const QString tree = QStringLiteral("/home/ada's \"tree\" $HOME");
        const fs::path command = folder / "Uninstall Veltrune.command";
        writeFile(command, AppLocation::uninstallCommand(QString::fromStdString(script.string()), tree), fs::perms::owner_all);
        QCOMPARE(QProcess::execute(QStringLiteral("/bin/sh"), {QString::fromStdString(command.string())}), 0);
        QCOMPARE(QString::fromUtf8(readFile(folder / "out")), QStringLiteral("--app|") + tree);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    fs::path m_root;
};

QTEST_GUILESS_MAIN(AppLocationTest)
#include "tst_AppLocation.moc"
