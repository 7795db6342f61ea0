// The menu commands: what is enabled when, the shortcuts, and what each command does.
#include "VeltruneSetup/shell/AppCommands.h"

#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/panels/FolderPicker.h"
#include "tests/support/screens/ScreenHarness.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Answers the next choice with the paths it is given, or cancels (calls nothing).
class FakeFolderPicker : public FolderPicker {
public:
    // The constructor registers this fake through the static FolderPicker::install, so AppCommands
    // reaches it instead of a real dialog. The destructor installs nullptr, so the fake has to
    // outlive every trigger of Add Folder in the test.
    FakeFolderPicker() { FolderPicker::install(this); }
    ~FakeFolderPicker() override { FolderPicker::install(nullptr); }

    // Every opening is counted, cancelled ones too. When no answer is set the callback is never
    // invoked, which is how a dismissed dialog is played here.
    void choose(QWidget*, Chosen chosen) override {
        ++opened;
        if (answer) {
            chosen(*answer);
        }
    }

    // A disengaged optional means cancel. An engaged one, even an empty list, is passed to the
    // callback as it stands.
    std::optional<QStringList> answer;
    int opened = 0;
};

// Builds a status that counts as enrolled only for the given owner id. The tests below show that
// the owner must equal the signed-in user's id before the folder command turns on.
LocalAgentStatus enrolledFor(const QString& owner) {
    LocalAgentStatus status;
    status.enrolled = true;
    status.ownerId = owner;
    return status;
}

} // namespace

class AppCommandsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the phase, whether a user is signed in and whether the agent is enrolled to
    // that user, then the expected enabled state of Add Folder, Show Pairing Code and every
    // section command. Pairing needs only a signed-in user, Add Folder needs enrollment, and
    // sections need the dashboard phase. For example, "wizard, signed in, not enrolled" expects
    // pairing on and Add Folder off.
    void enabledStates_data() {
        QTest::addColumn<int>("phase");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<bool>("addFolder");
        QTest::addColumn<bool>("pairing");
        QTest::addColumn<bool>("sections");
        QTest::addRow("launching") << int(AppPhase::launching) << false << false << false << false << false;
        QTest::addRow("wizard, signed out") << int(AppPhase::setup) << false << false << false << false << false;
        QTest::addRow("wizard, signed in, not enrolled") << int(AppPhase::setup) << true << false << false << true << false;
        QTest::addRow("wizard, enrolled") << int(AppPhase::setup) << true << true << true << true << false;
        QTest::addRow("dashboard") << int(AppPhase::dashboard) << true << true << true << true << true;
    }
    // The store is changed only after AppCommands is built, so the enabled states must follow
    // later store updates rather than be fixed at construction. settle() lets those updates land
    // before the checks.
    void enabledStates() {
        QFETCH(int, phase);
        QFETCH(bool, signedIn);
        QFETCH(bool, enrolled);
        QFETCH(bool, addFolder);
        QFETCH(bool, pairing);
        QFETCH(bool, sections);
        ScreenHarness h;
        AppRouter router;
        QMainWindow window;
        AppCommands commands(h.store(), router, window.menuBar(), &window);
        h.store().setPhase(AppPhase(phase));
        if (signedIn) {
            h.store().setUser(StoreFixture::defaultUser());
        }
        if (enrolled) {
            h.store().setLocal(enrolledFor(StoreFixture::defaultUser().id));
        }
        h.settle();
        QCOMPARE(commands.addFolder()->isEnabled(), addFolder);
        QCOMPARE(commands.showPairingCode()->isEnabled(), pairing);
        for (QAction* section : commands.sections()) {
            QCOMPARE(section->isEnabled(), sections);
        }
        // Refresh and Uninstall stay enabled in every row, including launching and signed out.
        QVERIFY(commands.refresh()->isEnabled());
        QVERIFY(commands.uninstall()->isEnabled());
    }

    // An enrollment whose owner is not the signed-in user's id is treated like no enrollment at
    // all, so Add Folder stays disabled.
    void enrolledForAnotherUserIsNotEnrolled() {
        ScreenHarness h;
        AppRouter router;
        QMainWindow window;
        AppCommands commands(h.store(), router, window.menuBar(), &window);
        h.store().setUser(StoreFixture::defaultUser());
        h.store().setLocal(enrolledFor(QStringLiteral("someone-else")));
        h.settle();
        QVERIFY(!commands.addFolder()->isEnabled());
    }

    // The checks run right after construction with no settle, so titles and shortcuts are set when
    // the actions are created. Sections map in order to Ctrl+1 through Ctrl+5: index 0 gives
    // Ctrl+1, index 4 gives Ctrl+5.
    void titlesAndShortcuts() {
        ScreenHarness h;
        AppRouter router;
        QMainWindow window;
        AppCommands commands(h.store(), router, window.menuBar(), &window);
        QCOMPARE(commands.addFolder()->text(), QStringLiteral("Add Folder…"));
        QCOMPARE(commands.addFolder()->shortcut(), QKeySequence(QStringLiteral("Ctrl+O")));
        QCOMPARE(commands.showPairingCode()->text(), QStringLiteral("Show Pairing Code"));
        QCOMPARE(commands.showPairingCode()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
        QCOMPARE(commands.uninstall()->text(), QStringLiteral("Uninstall Veltrune…"));
        // Uninstall carries no key shortcut at all.
        QVERIFY(commands.uninstall()->shortcut().isEmpty());
        QCOMPARE(commands.refresh()->text(), QStringLiteral("Refresh"));
        QCOMPARE(commands.refresh()->shortcut(), QKeySequence(QStringLiteral("Ctrl+R")));
        const QStringList titles{"This Mac", "Folders", "Providers", "Devices", "Account"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(commands.sections()[i]->text(), titles[i]);
            QCOMPARE(commands.sections()[i]->shortcut(), QKeySequence(QStringLiteral("Ctrl+%1").arg(i + 1)));
        }
    }

    // Index 3 is the Devices section, by the order checked in titlesAndShortcuts. In setup,
    // triggering it leaves the router at its default thisMac section. In the dashboard it moves
    // the router to devices.
    void sectionsMoveTheRouterInTheDashboardOnly() {
        ScreenHarness h;
        AppRouter router;
        QMainWindow window;
        AppCommands commands(h.store(), router, window.menuBar(), &window);
        h.store().setPhase(AppPhase::setup);
        h.settle();
        commands.sections()[3]->trigger();
        QCOMPARE(router.section(), DashboardSection::thisMac);
        h.store().setPhase(AppPhase::dashboard);
        h.settle();
        commands.sections()[3]->trigger();
        QCOMPARE(router.section(), DashboardSection::devices);
    }

    // Sign-in happens before AppCommands exists. In setup the pairing command leaves the router on
    // thisMac. The request count taken after that first trigger is a baseline, so the dashboard
    // trigger must add requests beyond it as well as select devices.
    void pairingCodeSelectsDevicesInTheDashboard() {
        ScreenHarness h;
        AppRouter router;
        QMainWindow window;
        h.fixture.signIn();
        AppCommands commands(h.store(), router, window.menuBar(), &window);
        h.store().setPhase(AppPhase::setup);
        h.settle();
        commands.showPairingCode()->trigger();
        h.settle();
        QCOMPARE(router.section(), DashboardSection::thisMac);
        const auto afterWizard = h.fixture.transport().requests().size();
        QVERIFY(afterWizard > 0);
        h.store().setPhase(AppPhase::dashboard);
        h.settle();
        commands.showPairingCode()->trigger();
        h.settle();
        QCOMPARE(router.section(), DashboardSection::devices);
        QVERIFY(h.fixture.transport().requests().size() > afterWizard);
    }

    // The agent fake reports the same enrolled status the store is given, so both agree on the
    // owner. The picker answers with two paths, one of them containing a space.
    void addFolderPassesEveryPathInOneCall() {
        ScreenHarness h;
        AppRouter router;
        QMainWindow window;
        FakeFolderPicker picker;
        h.fixture.agent->defaultStatus = enrolledFor(StoreFixture::defaultUser().id);
        AppCommands commands(h.store(), router, window.menuBar(), &window);
        h.store().setUser(StoreFixture::defaultUser());
        h.store().setLocal(enrolledFor(StoreFixture::defaultUser().id));
        h.settle();
        picker.answer = QStringList{QStringLiteral("/home/ada/code"), QStringLiteral("/home/ada/notes app")};
        commands.addFolder()->trigger();
        h.settle();
        QCOMPARE(picker.opened, 1);
        // One store call with both paths: the store approves them one after the other.
        QCOMPARE(h.fixture.agent->commands(), (QStringList{QStringLiteral("approve"), QStringLiteral("approve")}));
        QCOMPARE(h.fixture.agent->calls()[0].arguments, QStringList{QStringLiteral("/home/ada/code")});
        QCOMPARE(h.fixture.agent->calls()[1].arguments, QStringList{QStringLiteral("/home/ada/notes app")});

        // Cancelling calls nothing.
        picker.answer.reset();
        // After reset() the picker still opens, bringing opened to 2, but the agent's call count
        // stays at the two approvals from the first run.
        commands.addFolder()->trigger();
        h.settle();
        QCOMPARE(picker.opened, 2);
        QCOMPARE(h.fixture.agent->calls().size(), 2u);
    }

    void pickerKeepsAbsolutePathsOnly() {
        // absoluteOnly drops the relative entry, the empty string and the second "/a", keeping the
        // first-seen order. A space inside a path survives unchanged.
        QCOMPARE(FolderPicker::absoluteOnly({QStringLiteral("/a"), QStringLiteral("relative"), QString(), QStringLiteral("/a"),
                                             QStringLiteral("/b c")}),
                 (QStringList{QStringLiteral("/a"), QStringLiteral("/b c")}));
    }
};

QTEST_MAIN(AppCommandsTest)
#include "tst_AppCommands.moc"
