/*
 * Checks the autostart entry that LoginItem writes under $XDG_CONFIG_HOME/autostart, and the
 * MainAppLoginItem layer over it. Before every test, init points XDG_CONFIG_HOME at a fresh
 * temporary folder, so the entry's path and every file a test plants lie there and nothing carries
 * over from one test to the next. The tests run from the entry's exact text and its Exec quoting,
 * through switching the file on and off and reading it back as a state, to the failures that throw
 * LoginItemError. They end with the wrapper, which gets URL opening and the question of a
 * removable medium through callbacks.
 */
#include "hosted/store/MainAppLoginItem.h"
#include "platform/LoginItem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <vector>

using namespace veltrune;

namespace {

// Absolute and free of any character that needs escaping, so its Exec value is the bare path in
// double quotes, as entryText expects.
const std::filesystem::path program = "/opt/veltrune/bin/veltrune-setup";

// Gives an empty array when the file can't be opened, so comparing against a missing entry fails
// as a mismatch.
QByteArray readAll(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const std::filesystem::path& path, const QByteArray& text) {
    QFile file(QString::fromStdString(path.string()));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
}

} // namespace

class LoginItemTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void entryText();
    void execQuoting_data();
    void execQuoting();
    void switchesTheEntryInTheConfigHome();
    void entrySwitchedOffByTheDesktop_data();
    void entrySwitchedOffByTheDesktop();
    void unnameableProgram();
    void unwritableFolder();
    void storeLayer();
    void transientLocation_data();
    void transientLocation();
    void removalFailureThrows();

private:
    // Held by pointer so that init can replace it; assigning the new folder destroys the previous
    // test's folder, which QTemporaryDir removes with its contents.
    std::unique_ptr<QTemporaryDir> m_config;
};

void LoginItemTest::init() {
    m_config = std::make_unique<QTemporaryDir>();
    QVERIFY(m_config->isValid());
    // Set before any LoginItem is made in a test; the expected entry paths below are built from
    // this same folder.
    qputenv("XDG_CONFIG_HOME", m_config->path().toUtf8());
}

// The whole file, key by key, in this order and ending in a newline, with the GNOME autostart key
// written as true.
void LoginItemTest::entryText() {
    QCOMPARE(LoginItem::desktopEntry(program), QByteArray("[Desktop Entry]\n"
                                                          "Type=Application\n"
                                                          "Name=Veltrune\n"
                                                          "Exec=\"/opt/veltrune/bin/veltrune-setup\"\n"
                                                          "Terminal=false\n"
                                                          "X-GNOME-Autostart-enabled=true\n"));
}

void LoginItemTest::execQuoting_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("exec");
    QTest::addRow("space") << QStringLiteral("/home/ada/My Apps/veltrune") << QByteArray("\"/home/ada/My Apps/veltrune\"");
    // Inside the quotes `"`, `$` and the backquote take a backslash, which the string value
    // then doubles; a percent sign is doubled.
    QTest::addRow("dollar") << QStringLiteral("/a$HOME/v") << QByteArray("\"/a\\\\$HOME/v\"");
    QTest::addRow("quote") << QStringLiteral("/a\"b/v") << QByteArray("\"/a\\\\\"b/v\"");
    QTest::addRow("backquote") << QStringLiteral("/a`b`/v") << QByteArray("\"/a\\\\`b\\\\`/v\"");
    // A backslash is escaped inside the quotes and then doubled again by the string value: one
    // backslash in the path becomes two, then four, which this C++ literal spells as eight.
    QTest::addRow("backslash") << QStringLiteral("/a\\b/v") << QByteArray("\"/a\\\\\\\\b/v\"");
    QTest::addRow("percent") << QStringLiteral("/a%f/v") << QByteArray("\"/a%%f/v\"");
}

void LoginItemTest::execQuoting() {
    QFETCH(QString, path);
    QFETCH(QByteArray, exec);
    const QByteArray entry = LoginItem::desktopEntry(path.toStdString());
    // Matches the whole Exec line between newlines, so a line with extra text or one split in two
    // fails; the entry is printed on failure.
    QVERIFY2(entry.contains("\nExec=" + exec + "\n"), entry.constData());
}

void LoginItemTest::switchesTheEntryInTheConfigHome() {
    LoginItem item(program);
    const std::filesystem::path expected =
        std::filesystem::path(m_config->path().toStdString()) / "autostart" / "veltrune.desktop";
    // file() is known before anything is written, and state() reads disabled while no file exists.
    QCOMPARE(QString::fromStdString(item.file().string()), QString::fromStdString(expected.string()));
    QCOMPARE(item.state(), LoginItem::State::disabled);

    item.setEnabled(true);
    QCOMPARE(item.state(), LoginItem::State::enabled);
    QCOMPARE(readAll(expected), LoginItem::desktopEntry(program));
    // Switching on again rewrites, and leaves nothing else in the folder.
    item.setEnabled(true);
    // Lists regular files only, so the check proves the rewrite left no second file beside
    // veltrune.desktop.
    QCOMPARE(QDir(QString::fromStdString(expected.parent_path().string())).entryList(QDir::Files),
             QStringList{QStringLiteral("veltrune.desktop")});

    item.setEnabled(false);
    QCOMPARE(item.state(), LoginItem::State::disabled);
    // Switching off deletes the file instead of rewriting it with a disabled key.
    QVERIFY(!std::filesystem::exists(expected));
    // Switching off what is off is fine.
    item.setEnabled(false);
}

void LoginItemTest::entrySwitchedOffByTheDesktop_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("enabled");
    // Each row plants a file the desktop may have edited; the state comes from its text, not
    // merely from the file being there.
    QTest::addRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n") << false;
    // Spaces around the equals sign are accepted for the GNOME key.
    QTest::addRow("GNOME switch off")
        << QByteArray("[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled = false\n") << false;
    QTest::addRow("hidden false") << QByteArray("[Desktop Entry]\nExec=x\nHidden=false\n") << true;
    // Hidden=true under another group is ignored: only keys in [Desktop Entry] count.
    QTest::addRow("key in another group")
        << QByteArray("[Desktop Entry]\nExec=x\n[Desktop Action quit]\nHidden=true\n") << true;
    // A file with no [Desktop Entry] group reads as disabled although it exists.
    QTest::addRow("not an entry") << QByteArray("garbage\n") << false;
}

void LoginItemTest::entrySwitchedOffByTheDesktop() {
    QFETCH(QByteArray, text);
    QFETCH(bool, enabled);
    LoginItem item(program);
    // The folder is made by hand because nothing has been enabled yet, and writeAll makes no
    // parent folders.
    std::filesystem::create_directories(item.directory());
    writeAll(item.file(), text);
    QCOMPARE(item.state(), enabled ? LoginItem::State::enabled : LoginItem::State::disabled);
}

void LoginItemTest::unnameableProgram() {
    // A relative path and a path holding a newline cannot go into an Exec line; both give
    // unavailable.
    for (const std::filesystem::path& path : std::vector<std::filesystem::path>{"veltrune", "/opt/v\nExec=/bin/sh"}) {
        LoginItem item(path);
        QCOMPARE(item.state(), LoginItem::State::unavailable);
        QVERIFY_THROWS_EXCEPTION(LoginItemError, item.setEnabled(true));
        // The throw comes before any write, so no entry is left behind.
        QVERIFY(!std::filesystem::exists(item.file()));
    }
}

void LoginItemTest::unwritableFolder() {
    // A file where the autostart folder should be: no folder can be made there.
    const std::filesystem::path blocked = std::filesystem::path(m_config->path().toStdString()) / "autostart";
    writeAll(blocked, "not a folder");
    LoginItem item(program);
    QVERIFY_THROWS_EXCEPTION(LoginItemError, item.setEnabled(true));
    // The failed enable leaves the state where it was, disabled and not unavailable, because the
    // program path itself is usable.
    QCOMPARE(item.state(), LoginItem::State::disabled);
}

void LoginItemTest::storeLayer() {
    std::vector<QUrl> opened;
    // The callback stands in for opening a URL and records each URL it receives.
    MainAppLoginItem item(LoginItem(program), [&opened](const QUrl& url) { opened.push_back(url); });
    QCOMPARE(item.state(), LoginItemState::disabled);
    item.setEnabled(true);
    QCOMPARE(item.state(), LoginItemState::enabled);
    item.setEnabled(false);
    QCOMPARE(item.state(), LoginItemState::disabled);

    // Opening the settings makes the autostart folder when it is missing and hands its file URL to
    // the callback exactly once.
    item.openSystemSettings();
    const QString folder = m_config->path() + QStringLiteral("/autostart");
    QCOMPARE(opened, std::vector<QUrl>{QUrl::fromLocalFile(folder)});
    QVERIFY(QDir(folder).exists());

    // A relative program makes the wrapper report unavailable as well.
    QCOMPARE(MainAppLoginItem(LoginItem("relative"), {}).state(), LoginItemState::unavailable);
}

void LoginItemTest::transientLocation_data() {
    QTest::addColumn<bool>("transient");
    QTest::addColumn<bool>("entryBefore");
    QTest::addColumn<int>("stateBefore");
    QTest::addColumn<bool>("entryAfterEnable");
    // Columns: what the callback reports about a removable medium, whether an entry exists
    // beforehand, the wrapper's state before enabling, and whether the entry exists after
    // enabling.
    QTest::addRow("installed, no entry") << false << false << int(LoginItemState::disabled) << true;
    QTest::addRow("installed, entry") << false << true << int(LoginItemState::enabled) << true;
    QTest::addRow("removable medium, no entry") << true << false << int(LoginItemState::unavailable) << false;
    // From a removable medium the state is unavailable even when an entry exists, and enabling
    // leaves that entry in place.
    QTest::addRow("removable medium, entry") << true << true << int(LoginItemState::unavailable) << true;
}

void LoginItemTest::transientLocation() {
    QFETCH(bool, transient);
    QFETCH(bool, entryBefore);
    QFETCH(int, stateBefore);
    QFETCH(bool, entryAfterEnable);
    // A plain LoginItem for the same program plants the entry and later checks the file, without
    // the wrapper's removable-medium check.
    LoginItem plain(program);
    if (entryBefore) {
        plain.setEnabled(true);
    }
    // The third argument answers whether the app runs from a removable medium, fixed per row here.
    MainAppLoginItem item(LoginItem(program), {}, [transient] { return transient; });
    QCOMPARE(int(item.state()), stateBefore);
    // From a removable medium enabling writes nothing and returns normally.
    item.setEnabled(true);
    QCOMPARE(std::filesystem::exists(plain.file()), entryAfterEnable);
    // Disabling removes the entry wherever the app runs.
    item.setEnabled(false);
    QVERIFY(!std::filesystem::exists(plain.file()));
}

void LoginItemTest::removalFailureThrows() {
    // The autostart "folder" is a regular file: the entry's path lies inside a file, which
    // cannot be removed from (tests run as root, so permissions would not stop it).
    const std::filesystem::path blocked = std::filesystem::path(m_config->path().toStdString()) / "autostart";
    writeAll(blocked, "not a folder");
    MainAppLoginItem item(LoginItem(program), {}, [] { return false; });
    // When the app is not on a removable medium, the blocked folder makes both enabling and
    // disabling throw.
    QVERIFY_THROWS_EXCEPTION(LoginItemError, item.setEnabled(true));
    QVERIFY_THROWS_EXCEPTION(LoginItemError, item.setEnabled(false));
    MainAppLoginItem transientItem(LoginItem(program), {}, [] { return true; });
    // On a removable medium enabling writes nothing, so the blocked folder is never reached and
    // nothing is thrown.
    transientItem.setEnabled(true);
    QCOMPARE(transientItem.state(), LoginItemState::unavailable);
}

QTEST_GUILESS_MAIN(LoginItemTest)
#include "tst_LoginItem.moc"
