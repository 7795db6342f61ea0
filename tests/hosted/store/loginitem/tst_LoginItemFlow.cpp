/*
 * Drives the store's open-at-login switch against two back ends: the fixture's fake login item,
 * which records each switch and can be told to refuse or report a state, and the real
 * MainAppLoginItem, which writes a desktop entry under a temporary XDG config folder. Each test
 * sets the starting state and calls setOpenAtLogin or openLoginItemSettings. It then checks the
 * state the store re-read, its per-area errors, its toast and any leftover activities.
 */
#include "hosted/store/MainAppLoginItem.h"
#include "platform/LoginItem.h"
#include "tests/support/StoreFixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// The one copy the store shows for a refusal, whatever text the login item gave; both the fake
// refusal and the failed file write below expect exactly this.
const ErrorCopy refused{QStringLiteral("macOS didn't change the login item."),
                        QStringLiteral("Open System Settings → General → Login Items to change it there."),
                        ErrorCopy::Fix::none, std::nullopt, false};

// A bare error with only a title, used as an earlier error so a test can tell kept errors from
// replaced ones.
ErrorCopy shown(const QString& title) {
    return ErrorCopy{title, std::nullopt, ErrorCopy::Fix::none, std::nullopt, false};
}

} // namespace

// Lets LoginItemState be a QTest data column.
Q_DECLARE_METATYPE(LoginItemState)

class LoginItemFlowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void switchesAndRereads_data();
    void switchesAndRereads();
    void refusalShowsTheFixedError();
    void openSettings();
    void realAutostartEntry();
    void realAutostartEntryRefused();
};

void LoginItemFlowTest::switchesAndRereads_data() {
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<LoginItemState>("expected");
    QTest::addRow("on") << true << LoginItemState::enabled;
    QTest::addRow("off") << false << LoginItemState::disabled;
}

void LoginItemFlowTest::switchesAndRereads() {
    QFETCH(bool, enabled);
    QFETCH(LoginItemState, expected);
    StoreFixture fixture;
    // Start opposite to the request so the switch is a real change and the expected state can only
    // come from re-reading after it.
    fixture.loginItem->current = enabled ? LoginItemState::disabled : LoginItemState::enabled;
    TestStore& store = fixture.store();
    // Both areas hold an error beforehand: the switch must clear only the login-item one and leave
    // the general one as it was.
    store.setErrors({{StoreArea::loginItem, refused}, {StoreArea::general, shown(QStringLiteral("other"))}});
    store.setOpenAtLogin(enabled);
    // Exactly one switch, carrying the requested value.
    QCOMPARE(fixture.loginItem->switches(), std::vector{enabled});
    QCOMPARE(store.loginItemState(), expected);
    QVERIFY(!store.error(StoreArea::loginItem));
    QCOMPARE(store.error(StoreArea::general), std::optional(shown(QStringLiteral("other"))));
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
}

void LoginItemFlowTest::refusalShowsTheFixedError() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    fixture.loginItem->refusal = QStringLiteral("needs approval");
    // The system now asks the user to approve: the switch shows that, not what was asked.
    fixture.loginItem->current = LoginItemState::requiresApproval;
    store.setOpenAtLogin(true);
    QCOMPARE(store.error(StoreArea::loginItem), std::optional(refused));
    QCOMPARE(store.loginItemState(), LoginItemState::requiresApproval);
    QVERIFY(!store.toast());
    QVERIFY(store.activities().isEmpty());
}

void LoginItemFlowTest::openSettings() {
    StoreFixture fixture;
    TestStore& store = fixture.store();
    store.openLoginItemSettings();
    QCOMPARE(fixture.loginItem->settingsOpened(), 1);
    QVERIFY(fixture.loginItem->switches().empty());
}

void LoginItemFlowTest::realAutostartEntry() {
    QTemporaryDir config;
    QVERIFY(config.isValid());
    // Points the desktop-entry location at the temporary folder, set before the fixture and the
    // real login item are made.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    StoreFixture fixture;
    Environment environment = fixture.environment();
    environment.loginItem =
        std::make_shared<MainAppLoginItem>(LoginItem("/opt/veltrune/bin/veltrune-setup"), fixture.opener.function());
    TestStore store(environment);
    // The temporary folder starts empty, so no entry is found and the store reads disabled.
    QCOMPARE(store.loginItemState(), LoginItemState::disabled);
    const QString entry = config.filePath(QStringLiteral("autostart/veltrune.desktop"));

    store.setOpenAtLogin(true);
    QVERIFY(QFile::exists(entry));
    QCOMPARE(store.loginItemState(), LoginItemState::enabled);
    QVERIFY(store.errors().isEmpty());

    store.setOpenAtLogin(false);
    QVERIFY(!QFile::exists(entry));
    QCOMPARE(store.loginItemState(), LoginItemState::disabled);
    QVERIFY(store.errors().isEmpty());

    store.openLoginItemSettings();
    // On this back end, opening settings opens the autostart folder itself, passed as a local-file
    // URL to the fixture's opener.
    QCOMPARE(fixture.opener.opened(), std::vector{QUrl::fromLocalFile(config.filePath(QStringLiteral("autostart")))});
}

void LoginItemFlowTest::realAutostartEntryRefused() {
    QTemporaryDir config;
    QVERIFY(config.isValid());
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    // A file where the autostart folder belongs: the entry cannot be written.
    QFile blocker(config.filePath(QStringLiteral("autostart")));
    // Creating and closing the empty file is enough to take the folder's place.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StoreFixture fixture;
    Environment environment = fixture.environment();
    environment.loginItem =
        std::make_shared<MainAppLoginItem>(LoginItem("/opt/veltrune/bin/veltrune-setup"), fixture.opener.function());
    TestStore store(environment);
    store.setOpenAtLogin(true);
    QCOMPARE(store.error(StoreArea::loginItem), std::optional(refused));
    // The failed write leaves no entry, so the re-read state stays disabled.
    QCOMPARE(store.loginItemState(), LoginItemState::disabled);
}

QTEST_GUILESS_MAIN(LoginItemFlowTest)
#include "tst_LoginItemFlow.moc"
