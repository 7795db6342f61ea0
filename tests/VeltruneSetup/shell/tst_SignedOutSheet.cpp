// The signed-out sheet as a keyboard and screen-reader user meets it: it opens with the focus on
// "Sign in", its only way out, and says why it appeared (its message is the dialog's
// description, read with its title when it opens).
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/shell/SignedOutSheet.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

class SignedOutSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnSignInAndSaysWhy() {
        ScreenHarness h;
        h.show(new QWidget, QSize(800, 600));
        const SignedOutNotice notice(QStringLiteral("You're signed out"),
                                     QStringLiteral("Your session ended on another device. Sign in to keep going."));
        auto* sheet = new SignedOutSheet(h.store(), notice, h.window());
        sheet->open();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        h.settle();
        QWidget* focus = QApplication::focusWidget();
        QVERIFY(focus && focus->isVisible() && sheet->isAncestorOf(focus));
        QCOMPARE(focus->accessibleName(), QStringLiteral("Sign in"));
        QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(sheet);
        QCOMPARE(dialog->text(QAccessible::Name), notice.title);
        QCOMPARE(dialog->text(QAccessible::Description), notice.message);
        h.snapshot(sheet, QStringLiteral("signed-out-sheet-focus"));
        delete sheet;
    }
};

QTEST_MAIN(SignedOutSheetTest)
#include "tst_SignedOutSheet.moc"
