// A launch that cannot tell whether the app already runs names the private folder, what is wrong
// with it and what fixes that, and ends with status 1 once its alert is closed.
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/shell/LaunchRefusal.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <unistd.h>

using namespace veltrune;
using namespace veltrune::test;

namespace {

using Fault = PrivateFolderProblem::Fault;

// Builds a problem with the fixed detail "Permission denied", which the unusable row expects to
// see quoted. owner defaults to the test process's effective user id, so a row that gives no other
// owner describes the user's own folder.
PrivateFolderProblem problemOf(Fault fault, const QString& path, const QString& fallbackReason = {},
                               uid_t owner = ::geteuid()) {
    PrivateFolderProblem problem;
    problem.fault = fault;
    problem.path = path;
    problem.owner = owner;
    problem.detail = QStringLiteral("Permission denied");
    problem.fallbackReason = fallbackReason;
    return problem;
}

// Shared by the tests that show the alert: the user's own temporary fallback folder, open to other
// users, used because XDG_RUNTIME_DIR is not set.
const PrivateFolderProblem problem =
    problemOf(Fault::openToOthers, QStringLiteral("/tmp/runtime-ada"), QStringLiteral("XDG_RUNTIME_DIR is not set"));

} // namespace

class LaunchRefusalTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The real path, the real fault and what fixes it; never "remove it" for a folder a
    // running app may hold.
    void theAlertSaysWhatIsWrongAndWhatHelps_data() {
        // Each row holds a fault, a path, a fallback reason, a sentence that must state the fault,
        // the advice that must follow it, and the folder's owner. The fault is carried as an int
        // and cast back with Fault(fault).
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("fact");
        QTest::addColumn<QString>("advice");
        QTest::addColumn<uint>("owner");
        // Rows about the user's own folder use this id. The other-owner rows use 65534u and expect
        // the text to name that user as "(nobody)".
        const uint own = ::geteuid();
        QTest::addRow("a link") << int(Fault::link) << QStringLiteral("/run/user/1000/veltrune") << QString()
                                << QStringLiteral("/run/user/1000/veltrune is a symbolic link, not a folder.")
                                << QStringLiteral("Remove the link (rm /run/user/1000/veltrune)") << own;
        QTest::addRow("not a folder") << int(Fault::notFolder) << QStringLiteral("/run/user/1000/veltrune") << QString()
                                      << QStringLiteral("/run/user/1000/veltrune is not a folder.")
                                      << QStringLiteral("remove it (rm /run/user/1000/veltrune)") << own;
        // When another user owns the fallback folder, the text must also say why Veltrune keeps
        // its folder there, quoting the reason. Only that user or an administrator can remove it.
        QTest::addRow("another owner's fallback")
            << int(Fault::otherOwner) << QStringLiteral("/tmp/runtime-ada") << QStringLiteral("XDG_RUNTIME_DIR is not set")
            << QStringLiteral("/tmp/runtime-ada belongs to another user (nobody). Veltrune keeps its folder there "
                              "because XDG_RUNTIME_DIR is not set.")
            << QStringLiteral("Only that user or an administrator can remove it.") << 65534u;
        // The way out the person has: a temporary folder of their own.
        QTest::addRow("another owner's fallback, another temporary folder")
            << int(Fault::otherOwner) << QStringLiteral("/tmp/runtime-ada") << QStringLiteral("XDG_RUNTIME_DIR is not set")
            << QStringLiteral("/tmp/runtime-ada belongs to another user (nobody).")
            << QStringLiteral("Until then, open Veltrune with TMPDIR set to a folder of your own, such as: "
                              "mkdir -p \"$HOME/tmp\" && TMPDIR=\"$HOME/tmp\" /")
            << 65534u;
        // A temporary folder outside /tmp owned by someone else still gets the advice to point
        // TMPDIR at a folder of one's own.
        QTest::addRow("another owner's temporary folder")
            << int(Fault::otherOwner) << QStringLiteral("/home/bob/tmp") << QStringLiteral("XDG_RUNTIME_DIR is not set")
            << QStringLiteral("/home/bob/tmp belongs to another user (nobody).")
            << QStringLiteral("open Veltrune with TMPDIR set to a folder of your own") << 65534u;
        // When the link belongs to someone else, its ownership sentence is added, and the rm
        // advice given for the user's own link gives way to the administrator advice.
        QTest::addRow("another user's link in the temporary folder")
            << int(Fault::link) << QStringLiteral("/tmp/runtime-ada") << QStringLiteral("XDG_RUNTIME_DIR is not set")
            << QStringLiteral("/tmp/runtime-ada is a symbolic link, not a folder. It belongs to another user (nobody).")
            << QStringLiteral("Only that user or an administrator can remove it.") << 65534u;
        // The path holds a space, so the chmod advice must wrap it in single quotes. It must also
        // never suggest removing the folder.
        QTest::addRow("open to others")
            << int(Fault::openToOthers) << QStringLiteral("/tmp/my runtime") << QStringLiteral("XDG_RUNTIME_DIR is not set")
            << QStringLiteral("/tmp/my runtime can be opened by other users.")
            << QStringLiteral("Make it private (chmod 700 '/tmp/my runtime')") << own;
        // A path too long to hold a socket gets the advice to use a TMPDIR with a shorter path.
        QTest::addRow("too long") << int(Fault::tooLong) << QStringLiteral("/tmp/long/veltrune")
                                  << QStringLiteral("XDG_RUNTIME_DIR is not set")
                                  << QStringLiteral("The path /tmp/long/veltrune is too long to hold a socket.")
                                  << QStringLiteral("TMPDIR set to a folder with a shorter path") << own;
        // With no fallback reason, the fixed detail follows "can't be used:" and ends with a full
        // stop.
        QTest::addRow("unusable") << int(Fault::unusable) << QStringLiteral("/tmp/runtime-ada") << QString()
                                  << QStringLiteral("/tmp/runtime-ada can't be used: Permission denied.")
                                  << QStringLiteral("Make sure you can create and open this folder") << own;
    }
    // The alert's informative text and the one-line form must each carry the row's fact and
    // advice.
    void theAlertSaysWhatIsWrongAndWhatHelps() {
        QFETCH(int, fault);
        QFETCH(QString, path);
        QFETCH(QString, reason);
        QFETCH(QString, fact);
        QFETCH(QString, advice);
        QFETCH(uint, owner);
        const PrivateFolderProblem given = problemOf(Fault(fault), path, reason, uid_t(owner));
        const Alert alert = LaunchRefusal::alert(given);
        // Every fault gives the same title and warning style, with an empty button list.
        QCOMPARE(alert.message, QStringLiteral("Veltrune can't start"));
        QCOMPARE(alert.style, Alert::Style::warning);
        QVERIFY(alert.buttons.isEmpty());
        const QString line = LaunchRefusal::line(given);
        // line() must hold the same facts as the alert, without any line break.
        QVERIFY(!line.contains(QLatin1Char('\n')));
        for (const QString& text : {alert.informativeText, line}) {
            QVERIFY2(text.contains(fact), qPrintable(text));
            QVERIFY2(text.contains(advice), qPrintable(text));
            // Neither text may show "$XDG_RUNTIME_DIR". The rows mention the variable only as
            // XDG_RUNTIME_DIR.
            QVERIFY2(!text.contains(QLatin1String("$XDG_RUNTIME_DIR")), qPrintable(text));
            // Removing a folder of the user's own that is merely open could start a second app.
            if (Fault(fault) == Fault::openToOthers) {
                QVERIFY2(!text.contains(QLatin1String("remove"), Qt::CaseInsensitive), qPrintable(text));
            }
        }
        // In the alert, the path must stand on a line of its own, with a newline on each side.
        QVERIFY(alert.informativeText.contains(QLatin1Char('\n') + path + QLatin1Char('\n')));
    }

    // Shown until closed, then the launch's status: 1.
    void refusingWaitsForTheAlert() {
        ScreenHarness h;
        bool answered = false;
        // The zero-delay timer fires only while refuse() keeps the event loop running. It
        // therefore sees exactly one open alert, equal to the one alert() builds, and dismisses
        // it.
        QTimer::singleShot(0, this, [&h, &answered] {
            QCOMPARE(h.alerts().open().size(), 1);
            QCOMPARE(h.alerts().last(), LaunchRefusal::alert(problem));
            answered = h.alerts().dismiss();
        });
        // refuse() returns 1 only once the alert is closed. If it returned without waiting,
        // answered would still be false here.
        QCOMPARE(LaunchRefusal::refuse(problem), 1);
        QVERIFY(answered);
    }

    // The message box the app shows, pictured in light and dark.
    void snapshot() {
        ScreenHarness h;
        // The presenter gets no parent and no buttons, so the box is found among the visible
        // top-level windows.
        MessageBoxAlertPresenter boxes;
        boxes.present(nullptr, LaunchRefusal::alert(problem), {});
        QMessageBox* box = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<QMessageBox*>(window); found && found->isVisible()) {
                box = found;
            }
        }
        QVERIFY(box);
        QVERIFY(box->informativeText().contains(problem.path));
        // The harness pictures the box twice, in light and in dark, and returns both pictures.
        QCOMPARE(h.snapshot(box, QStringLiteral("launch-refusal")).size(), 2);
        // Closing the box keeps it from lingering among the top-level windows of later tests.
        box->close();
    }
};

// This is a full QApplication, because the test shows a message box.
QTEST_MAIN(LaunchRefusalTest)
#include "tst_LaunchRefusal.moc"
