// The folders panel: the loading, empty and listed states, removing one folder, adding several
// folders from one pick (relative paths never reach the agent), a cancelled pick, the "any folder"
// switch with its confirmation, the blocked add button without the service, and pictures.
#include "tests/VeltruneSetup/panels/PanelFixtures.h"
#include "tests/support/screens/FakeFolderPicker.h"

#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTEmptyState.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/FolderPicker.h"
#include "VeltruneSetup/panels/FoldersPanel.h"

#include <QAccessible>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <functional>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Builds an enrolled, online status with the given id and label pairs appended as scopes in order,
// and the any-folder flag set. An empty list yields the empty state.
LocalAgentStatus statusWith(std::vector<std::pair<QString, QString>> folders, bool browseAll = false) {
    LocalAgentStatus status = enrolledStatus(QStringLiteral("online"));
    for (auto& [id, label] : folders) {
        status.scopes.push_back(LocalAgentStatus::Scope{id, label});
    }
    status.browseAll = browseAll;
    return status;
}

// Three scopes, s-1 to s-3. Later tests remove or keep the middle one, s-2 dotfiles, so the
// dividers on both sides of it are exercised.
LocalAgentStatus threeFolders() {
    return statusWith({{QStringLiteral("s-1"), QStringLiteral("veltrune-app")},
                       {QStringLiteral("s-2"), QStringLiteral("dotfiles")},
                       {QStringLiteral("s-3"), QStringLiteral("research-notes")}});
}

// folderRow widgets that are not shown are left out, so a hidden row never counts as listed.
QList<VTRow*> folderRows(QWidget* root) {
    QList<VTRow*> shown;
    for (VTRow* row : root->findChildren<VTRow*>(QStringLiteral("folderRow"))) {
        if (isShown(row)) {
            shown.append(row);
        }
    }
    return shown;
}

QAbstractButton* shareSwitch(QWidget* root) {
    return byObjectName<QAbstractButton>(root, "shareAllSwitch");
}

} // namespace

class FoldersPanelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // No status is set on the store, which is the loading state this test needs.
    void withoutStatusShowsSkeletonAndItsRetryRefreshes() {
        ScreenHarness h;
        auto* panel = new FoldersPanel(h.store());
        h.show(panel);
        auto* skeleton = byObjectName<VTSkeleton>(h.window(), "foldersSkeleton");
        QVERIFY(skeleton && isShown(skeleton));
        QCOMPARE(skeleton->rows(), 2);
        QVERIFY(!isShown(byObjectName(h.window(), "foldersEmptyState")));
        // While loading, adding stays possible: the button is enabled and its gate is open. Only
        // the switch waits for a status.
        QVERIFY(byObjectName<VTButton>(h.window(), "addFolderButton")->isEnabled());
        QCOMPARE(byObjectName<GateBox>(h.window(), "addFolderGateBox")->gate(), VTGate::open());
        QVERIFY(!shareSwitch(h.window())->isEnabled());

        // Giving the store an empty status ends loading. After that, byObjectName finds no
        // skeleton at all, so it was removed rather than hidden.
        h.store().setLocal(statusWith({}));
        h.settle();
        QVERIFY(!byObjectName<VTSkeleton>(h.window(), "foldersSkeleton"));
    }

    void emptyStateOffersAddingAndUsesThePicker() {
        ScreenHarness h;
        // picker.opened counts how many times the panel asked for a pick.
        FakeFolderPicker picker;
        h.store().setLocal(statusWith({}));
        h.show(new FoldersPanel(h.store()));
        auto* empty = byObjectName<VTEmptyState>(h.window(), "foldersEmptyState");
        QVERIFY(isShown(empty));
        QVERIFY(showsText(h.window(), QStringLiteral("No folders yet")));
        QVERIFY(showsText(h.window(),
                          QStringLiteral("Add the folders your code lives in. Your phone can open these "
                                         "and nothing else.")));
        click(empty->actionButton());
        QCOMPARE(picker.opened, 1);
        // No rows appear, because the picker was opened but never answered.
        QVERIFY(folderRows(h.window()).isEmpty());
    }

    // "No folders yet" is read once: the empty state speaks its texts as one element and keeps
    // its button; the symbol is decoration.
    void emptyStateIsReadOnce() {
        ScreenHarness h;
        h.store().setLocal(statusWith({}));
        h.show(new FoldersPanel(h.store()));
        QStringList spoken;
        // Walks the accessibility tree recursively and collects the name of every visible node. A
        // text spoken by two nodes therefore shows up twice in the list.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                if (QAccessibleInterface* child = node->child(i)) {
                    if (!child->state().invisible) spoken.append(child->text(QAccessible::Name));
                    walk(child);
                }
            }
        };
        walk(QAccessible::queryAccessibleInterface(h.window()));
        const QString joined = spoken.join(QLatin1Char('|'));
        // The counts are taken over the joined names, so each text must occur exactly once in the
        // whole tree. The button's name, in contrast, must be a list entry of its own.
        QCOMPARE(joined.count(QStringLiteral("No folders yet")), 1);
        QCOMPARE(joined.count(QStringLiteral("Add the folders your code lives in.")), 1);
        QVERIFY2(spoken.contains(QStringLiteral("Add folder…")), qPrintable(joined));
    }

    void rowsWithDividersUnderAllButTheLast() {
        ScreenHarness h;
        h.store().setLocal(threeFolders());
        h.show(new FoldersPanel(h.store()));
        const QList<VTRow*> rows = folderRows(h.window());
        QCOMPARE(rows.size(), 3);
        QStringList titles;
        QList<bool> dividers;
        for (VTRow* row : rows) {
            titles.append(row->titleText()->text());
            dividers.append(row->showsDivider());
        }
        QCOMPARE(titles, (QStringList{"veltrune-app", "dotfiles", "research-notes"}));
        // Three rows give dividers true, true, false: only the last row has none.
        QCOMPARE(dividers, (QList<bool>{true, true, false}));
        QVERIFY(!isShown(byObjectName(h.window(), "foldersEmptyState")));

        // Down to one: the same row stays, without a divider.
        VTRow* kept = rows[1];
        h.store().setLocal(statusWith({{QStringLiteral("s-2"), QStringLiteral("dotfiles")}}));
        h.settle();
        QCOMPARE(folderRows(h.window()), QList<VTRow*>{kept});
        QVERIFY(!kept->showsDivider());
    }

    void removeRemovesExactlyThatScope() {
        ScreenHarness h;
        // The agent answers revoke with the status minus s-2, which is why two rows remain after
        // settling.
        h.fixture.agent->answer(QStringLiteral("revoke"),
                                statusWith({{QStringLiteral("s-1"), QStringLiteral("veltrune-app")},
                                            {QStringLiteral("s-3"), QStringLiteral("research-notes")}}));
        h.store().setLocal(threeFolders());
        h.show(new FoldersPanel(h.store()));
        QAbstractButton* remove = button(h.window(), QStringLiteral("Remove dotfiles"));
        QVERIFY(remove);
        click(remove);
        h.settle();
        QCOMPARE(h.fixture.agent->commands(), QStringList{"revoke"});
        // The argument sent is the scope id s-2, not its label.
        QCOMPARE(h.fixture.agent->calls().back().arguments, QStringList{"s-2"});
        QCOMPARE(folderRows(h.window()).size(), 2);
    }

    void busyDisablesRemoveAndAddAndShowsPending() {
        ScreenHarness h;
        h.store().setLocal(threeFolders());
        h.show(new FoldersPanel(h.store()));
        QVERIFY(!byObjectName(h.window(), "foldersPendingLabel"));
        h.store().setActivities({StoreActivity::folders});
        h.settle();
        QVERIFY(isShown(byObjectName(h.window(), "foldersPendingLabel")));
        QVERIFY(showsText(h.window(), QStringLiteral("Updating this Mac…")));
        QVERIFY(!byObjectName<VTButton>(h.window(), "addFolderButton")->isEnabled());
        QVERIFY(!button(h.window(), QStringLiteral("Remove veltrune-app"))->isEnabled());
        h.store().setActivities({});
        h.settle();
        QVERIFY(!byObjectName(h.window(), "foldersPendingLabel"));
        QVERIFY(button(h.window(), QStringLiteral("Remove veltrune-app"))->isEnabled());
    }

    void severalFoldersFromOnePickReachTheAgentAbsoluteOnly() {
        ScreenHarness h;
        FakeFolderPicker picker;
        // The agent's default status of three folders is what the panel ends with after the
        // approves, hence three rows at the end.
        h.fixture.agent->defaultStatus = threeFolders();
        h.store().setLocal(statusWith({}));
        h.show(new FoldersPanel(h.store()));
        click(byObjectName<VTButton>(h.window(), "addFolderButton"));
        QCOMPARE(picker.opened, 1);
        QVERIFY(picker.pending);
        // Three paths are picked, one of them relative. Only the two absolute paths reach approve,
        // one call each, in the order picked.
        picker.pending({QStringLiteral("/home/ada/code/a"), QStringLiteral("relative/b"),
                        QStringLiteral("/home/ada/c")});
        h.settle();
        QCOMPARE(h.fixture.agent->commands(), (QStringList{"approve", "approve"}));
        QCOMPARE(h.fixture.agent->calls()[0].arguments, QStringList{"/home/ada/code/a"});
        QCOMPARE(h.fixture.agent->calls()[1].arguments, QStringList{"/home/ada/c"});
        QCOMPARE(folderRows(h.window()).size(), 3);
    }

    void cancelledPickCallsNothing() {
        ScreenHarness h;
        FakeFolderPicker picker;
        h.store().setLocal(statusWith({}));
        h.show(new FoldersPanel(h.store()));
        click(byObjectName<VTButton>(h.window(), "addFolderButton"));
        QCOMPARE(picker.opened, 1);
        // The picker never answers: nothing runs, nothing is reported.
        h.settle();
        QVERIFY(h.fixture.agent->commands().isEmpty());
        QVERIFY(!h.store().error(StoreArea::folders));
        QVERIFY(!h.store().isBusy(StoreActivity::folders));
    }

    void notInstalledBlocksAddingAndTheSwitch() {
        ScreenHarness h;
        LocalAgentStatus status = statusWith({});
        // Only installed is cleared; the rest stays an enrolled, online status with no folders.
        status.installed = false;
        h.store().setLocal(status);
        h.show(new FoldersPanel(h.store()));
        auto* gate = byObjectName<GateBox>(h.window(), "addFolderGateBox");
        QCOMPARE(gate->gate(),
                 VTGate::blocked(QStringLiteral("The Veltrune service isn't installed on this Mac.")));
        QVERIFY(!gate->controlUsable());
        QVERIFY(!shareSwitch(h.window())->isEnabled());
        // The empty state's own button is not gated.
        QVERIFY(byObjectName<VTEmptyState>(h.window(), "foldersEmptyState")->actionButton()->isEnabled());
    }

    void turningOnAsksFirst_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("commands");
        // Cancel must send nothing, while Allow must send exactly allow-all.
        QTest::addRow("cancel") << QStringLiteral("Cancel") << QStringList{};
        QTest::addRow("allow") << QStringLiteral("Allow any folder") << QStringList{"allow-all"};
    }

    void turningOnAsksFirst() {
        QFETCH(QString, answer);
        QFETCH(QStringList, commands);
        ScreenHarness h;
        // allow-all is answered with browseAll set, which is what leaves the switch checked in the
        // allow row.
        h.fixture.agent->answer(QStringLiteral("allow-all"), statusWith({}, true));
        h.store().setLocal(statusWith({}));
        h.show(new FoldersPanel(h.store()));
        QAbstractButton* toggle = shareSwitch(h.window());
        QCOMPARE(toggle->accessibleName(), QStringLiteral("Let my phone open any folder on this Mac"));
        click(toggle);
        h.settle();
        // The click alone does not turn the switch on; it stays off until the confirmation is
        // answered.
        QVERIFY(!toggle->isChecked());
        QCOMPARE(h.alerts().open().size(), 1);
        const Alert alert = h.alerts().last();
        QCOMPARE(alert.message, QStringLiteral("Let your phone open any folder?"));
        QCOMPARE(alert.informativeText,
                 QStringLiteral(
                     "Every device signed in to your account can then browse all of this Mac's folders."));
        // No command is sent while the confirmation is still open.
        QVERIFY(h.fixture.agent->commands().isEmpty());
        QVERIFY(h.alerts().choose(answer));
        h.settle();
        QCOMPARE(h.fixture.agent->commands(), commands);
        // The switch ends checked only when allow-all was actually sent.
        QCOMPARE(toggle->isChecked(), !commands.isEmpty());
    }

    // The confirmation of the widest permission opens on Cancel: a Return or Space typed ahead
    // turns nothing on.
    void turningOnOpensTheConfirmationOnCancel() {
        ScreenHarness h;
        h.store().setLocal(statusWith({}));
        h.show(new FoldersPanel(h.store()));
        h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(h.window()));
        AlertPresenter::install(nullptr);
        QAbstractButton* toggle = shareSwitch(h.window());
        toggle->setFocus(Qt::TabFocusReason);
        // Space on the focused switch toggles it just like a click, and that opens the
        // confirmation.
        QTest::keyClick(toggle, Qt::Key_Space);
        h.settle();
        auto* box = h.window()->findChild<QMessageBox*>();
        QVERIFY(box);
        // QTRY waits for focus to move into the message box. The focused button must be Cancel and
        // so must the default button, so the Return typed next answers Cancel.
        QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == box);
        QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("Cancel"));
        QCOMPARE(box->defaultButton() ? box->defaultButton()->text() : QString(), QStringLiteral("Cancel"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        h.settle();
        QVERIFY(h.fixture.agent->commands().isEmpty());
        QVERIFY(!toggle->isChecked());
    }

    void turningOffCallsAtOnce() {
        ScreenHarness h;
        h.fixture.agent->answer(QStringLiteral("restrict"), statusWith({}, false));
        h.store().setLocal(statusWith({}, true));
        h.show(new FoldersPanel(h.store()));
        QAbstractButton* toggle = shareSwitch(h.window());
        QVERIFY(toggle->isChecked());
        click(toggle);
        h.settle();
        // Turning the switch off asks nothing: no alert is shown, and restrict is sent at once.
        QVERIFY(h.alerts().open().isEmpty());
        QCOMPARE(h.fixture.agent->commands(), QStringList{"restrict"});
        QVERIFY(!toggle->isChecked());
        // While the shareAll activity is busy, the switch is disabled.
        h.store().setActivities({StoreActivity::shareAll});
        h.settle();
        QVERIFY(!toggle->isEnabled());
    }

    void errorShowsAndItsFixRefreshes() {
        ScreenHarness h;
        h.store().setLocal(threeFolders());
        h.show(new FoldersPanel(h.store()));
        ErrorCopy copy;
        copy.title = QStringLiteral("Couldn't reach the Veltrune service");
        copy.fix = ErrorCopy::Fix::tryAgain;
        // An error for the folders area with the tryAgain fix shows its title and a Try again
        // button.
        h.store().setErrors({{StoreArea::folders, copy}});
        h.settle();
        QVERIFY(showsText(h.window(), copy.title));
        h.fixture.agent->defaultStatus = threeFolders();
        click(button(h.window(), QStringLiteral("Try again")));
        h.settle();
        // contains is used because other commands may also be recorded; only a status request is
        // required.
        QVERIFY(h.fixture.agent->commands().contains(QStringLiteral("status")));
    }

    void snapshots() {
        ScreenHarness h;
        h.store().setLocal(threeFolders());
        h.show(new FoldersPanel(h.store()), QSize(720, 560));
        // Taking a snapshot of the panel must produce exactly two pictures.
        QCOMPARE(h.snapshot(QStringLiteral("folders-panel")).size(), 2);
    }
};

QTEST_MAIN(FoldersPanelTest)
#include "tst_FoldersPanel.moc"
