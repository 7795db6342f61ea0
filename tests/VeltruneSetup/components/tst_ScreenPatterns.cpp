// The pieces every screen shares: view tasks and their stop token, the identity holder, the
// alert presenter and application activation.
#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/components/AppActivation.h"
#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/ViewTasks.h"

#include "hosted/client/Cancelled.h"
#include "hosted/client/Sleep.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <QCoroSignal>

#include <memory>

using namespace veltrune;

namespace {

// Spins the event loop a fixed number of times. This lets queued coroutine resumptions and
// deferred deletions run before the test checks the result.
void turns(int count = 5) {
    for (int i = 0; i < count; ++i) {
        QApplication::processEvents();
    }
}

// Waits on a signal the test emits by hand, then records whether its token was cancelled.
struct Probe : QObject {
    Q_OBJECT
public:
    // The counters are read by the tests after the coroutines have resumed.
    int started = 0;
    int finished = 0;
    int stopped = 0;
Q_SIGNALS:
    void go();
};

// A QPointer lets the coroutine notice a probe destroyed while it waited. The first counter is
// bumped before any suspension.
QCoro::Task<void> waitOnProbe(QPointer<Probe> probe, CancelToken token) {
    ++probe->started;
    // The coroutine suspends until one emission of go.
    co_await qCoro(probe.data(), &Probe::go);
    if (!probe) {
        co_return;
    }
    // The outcome is decided by the token after resuming, not by the wake-up itself.
    if (token.isCancelled()) {
        ++probe->stopped;
    } else {
        ++probe->finished;
    }
}

// Sleeping 0 first makes the exception come from the suspended task after launch, not from the
// call that starts it.
QCoro::Task<void> throwing() {
    co_await veltrune::sleep(0);
    throw std::runtime_error("boom");
}

} // namespace

class ScreenPatternsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void viewTasksStopWithTheirView() {
        Probe probe;
        auto tasks = std::make_unique<ViewTasks>();
        // start runs the body at once up to its first suspension, so started is already 1.
        tasks->start("probe", [&probe](CancelToken token) { return waitOnProbe(&probe, token); });
        QCOMPARE(probe.started, 1);
        // The copied token outlives the ViewTasks. Destroying the ViewTasks must cancel it.
        const CancelToken token = tasks->token();
        tasks.reset();
        QVERIFY(token.isCancelled());
        // The coroutine still resumes after its owner is gone, and it sees a cancelled token.
        Q_EMIT probe.go();
        turns();
        QCOMPARE(probe.stopped, 1);
        QCOMPARE(probe.finished, 0);
    }

    void viewTasksStopGivesAFreshToken() {
        ViewTasks tasks;
        const CancelToken first = tasks.token();
        // stop cancels the handed-out token and replaces it with a new, uncancelled one.
        tasks.stop();
        QVERIFY(first.isCancelled());
        QVERIFY(!tasks.token().isCancelled());
    }

    void launchedTaskFailureIsLoggedNotThrown() {
        // The failure must appear as one warning with the task name, then the exception text.
        // QTest fails the test if that warning never arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^thrower failed: .*boom$")));
        launchTask(throwing(), "thrower");
        turns();
    }

    void keyedTaskRestartsOnlyOnANewKey() {
        Probe probe;
        KeyedViewTask task;
        auto body = [&probe](CancelToken token) { return waitOnProbe(&probe, token); };
        // run returns true only when it starts a new run. The same key again leaves the current
        // run alone.
        QVERIFY(task.run(QStringLiteral("a"), "poll", body));
        QVERIFY(!task.run(QStringLiteral("a"), "poll", body));
        QCOMPARE(probe.started, 1);
        QVERIFY(task.run(QStringLiteral("b"), "poll", body));
        QCOMPARE(probe.started, 2);
        // No key stops the current run without starting another and clears the key. It returns
        // false.
        QVERIFY(!task.run(std::nullopt, "poll", body));
        QVERIFY(!task.key().has_value());
        // One emission resumes both suspended runs at once.
        Q_EMIT probe.go();
        turns();
        // Both runs were stopped: "a" by the new key, "b" by no key.
        QCOMPARE(probe.stopped, 2);
        QCOMPARE(probe.finished, 0);
    }

    void identityHolderRecreatesOnlyOnANewIdentity() {
        IdentityHolder holder;
        int made = 0;
        auto make = [&made] {
            ++made;
            return new QLabel(QStringLiteral("child %1").arg(made));
        };
        // hold returns true only when it builds a new child. The generation counts the children
        // built.
        QVERIFY(holder.hold(QStringLiteral("welcome"), make));
        QPointer<QWidget> first = holder.current();
        QVERIFY(!holder.hold(QStringLiteral("welcome"), make));
        QCOMPARE(holder.current(), first.data());
        QVERIFY(holder.hold(QStringLiteral("account"), make));
        // Replacing the identity destroys the previous child.
        QVERIFY(first.isNull());
        QCOMPARE(made, 2);
        QCOMPARE(holder.generation(), 2);
        QCOMPARE(holder.identity(), QStringLiteral("account"));
    }

    void identityHolderDestroysItsChildFirst() {
        auto holder = std::make_unique<IdentityHolder>();
        IdentityHolder* raw = holder.get();
        bool parentWhole = false;
        holder->hold(QStringLiteral("x"), [] { return new QLabel; });
        // Still an IdentityHolder: the child went in the holder's own destructor, not in ~QWidget.
        QObject::connect(holder->current(), &QObject::destroyed,
                         [&] { parentWhole = dynamic_cast<IdentityHolder*>(static_cast<QObject*>(raw)) != nullptr; });
        holder.reset();
        QVERIFY(parentWhole);
    }

    void messageBoxPresenterReportsTheChosenButton() {
        QWidget window;
        window.show();
        // The value -2 marks that the callback has not run.
        int choice = -2;
        Alert alert{QStringLiteral("Stop sharing this Mac?"), QStringLiteral("Phones stop reaching it."),
                    {AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel, false},
                     AlertButton{QStringLiteral("Stop sharing"), AlertButton::Role::destructive, false}}};
        MessageBoxAlertPresenter presenter;
        // The callback receives the index of the chosen button in the alert's list. Stop sharing
        // is index 1.
        presenter.present(&window, alert, [&choice](int chosen) { choice = chosen; });
        turns();
        auto* box = window.findChild<QMessageBox*>();
        QVERIFY(box);
        QCOMPARE(box->text(), alert.message);
        QCOMPARE(box->informativeText(), alert.informativeText);
        // The box is modal to its window, not to the whole application.
        QVERIFY(box->windowModality() == Qt::WindowModal);
        QPushButton* stop = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == QStringLiteral("Stop sharing")) {
                stop = qobject_cast<QPushButton*>(b);
            }
        }
        QVERIFY(stop);
        stop->click();
        turns();
        QCOMPARE(choice, 1);
    }

    void messageBoxEscapeChoosesCancel() {
        QWidget window;
        window.show();
        int choice = -2;
        MessageBoxAlertPresenter presenter;
        presenter.present(&window,
                          Alert{QStringLiteral("Sign out?"), {},
                                {AlertButton{QStringLiteral("Sign out"), AlertButton::Role::destructive, false},
                                 AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel, false}}},
                          [&choice](int chosen) { choice = chosen; });
        turns();
        auto* box = window.findChild<QMessageBox*>();
        QVERIFY(box);
        // Escape picks the cancel-role button, which is listed second here, so its index is 1.
        QTest::keyClick(box, Qt::Key_Escape);
        turns();
        QCOMPARE(choice, 1);
    }

    // An alert with a destructive button opens on its cancel button (whatever the order or the
    // default asked for), so Return cancels; its icon is decoration.
    void destructiveAlertOpensOnCancel_data() {
        QTest::addColumn<bool>("cancelFirst");
        QTest::addColumn<bool>("destructiveAsksDefault");
        QTest::addRow("cancel first") << true << false;
        QTest::addRow("destructive first") << false << false;
        QTest::addRow("destructive asks to be the default") << false << true;
    }
    void destructiveAlertOpensOnCancel() {
        QFETCH(bool, cancelFirst);
        QFETCH(bool, destructiveAsksDefault);
        QWidget window;
        window.show();
        // The window must be active so that the box's focus lands on its default button.
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        int choice = -2;
        const AlertButton cancel{QStringLiteral("Cancel"), AlertButton::Role::cancel, false};
        const AlertButton signOut{QStringLiteral("Sign out"), AlertButton::Role::destructive, destructiveAsksDefault};
        Alert alert{QStringLiteral("Sign out and stop sharing this Mac?"), {},
                    cancelFirst ? QList<AlertButton>{cancel, signOut} : QList<AlertButton>{signOut, cancel},
                    Alert::Style::warning};
        MessageBoxAlertPresenter presenter;
        presenter.present(&window, alert, [&choice](int chosen) { choice = chosen; });
        turns();
        auto* box = window.findChild<QMessageBox*>();
        QVERIFY(box);
        QVERIFY(box->defaultButton());
        // Cancel is the default even when the destructive button asks to be the default or comes
        // first.
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Cancel"));
        QCOMPARE(box->focusWidget(), box->defaultButton());
        // The icon is looked up by the object name QMessageBox gives its icon label.
        auto* icon = box->findChild<QWidget*>(QStringLiteral("qt_msgboxex_icon_label"));
        QVERIFY(icon);
        QVERIFY(isHiddenFromAccessibility(icon));
        QTest::keyClick(box->focusWidget(), Qt::Key_Return);
        turns();
        // Return takes the focused Cancel, whose index depends on the order the buttons were given
        // in.
        QCOMPARE(choice, cancelFirst ? 0 : 1);
    }

    void askEndsAsDismissedWhenTheParentGoes() {
        auto window = std::make_unique<QWidget>();
        window->show();
        std::optional<int> answer;
        // The lambda captures nothing, so the coroutine holds only its parameters while suspended.
        auto asking = [](QWidget* parent, std::optional<int>* out) -> QCoro::Task<void> {
            // The alert has no buttons, so it can only end through dismissal.
            const Alert leave{QStringLiteral("Leave setup?"), {}, {}};
            *out = co_await AlertPresenter::current().ask(parent, leave);
        };
        launchTask(asking(window.get(), &answer), "ask");
        turns();
        QVERIFY(!answer);
        // Destroying the parent must end the pending ask with AlertPresenter::dismissed.
        window.reset();
        turns();
        QCOMPARE(answer, std::optional<int>(AlertPresenter::dismissed));
    }

    void activationIsOneSharedSignal() {
        QSignalSpy spy(&AppActivation::shared(), &AppActivation::becameActive);
        // The signal is emitted synchronously: the spy counts it with no event-loop turn in
        // between.
        AppActivation::shared().notifyBecameActive();
        QCOMPARE(spy.count(), 1);
        QCOMPARE(&AppActivation::shared(), &AppActivation::shared());
    }
};

QTEST_MAIN(ScreenPatternsTest)
#include "tst_ScreenPatterns.moc"
