// Announcements as the app posts them for screen readers: an alert element in a window.
#include "VeltruneSetup/components/SystemUiServices.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace veltrune;

class SystemAnnouncementsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Whether the app is at the front or in the back (a link handed over from the browser while
    // another program has the focus), what changed is said in its window.
    void anAnnouncementIsMadeInTheAppsWindow_data() {
        QTest::addColumn<bool>("active");
        QTest::addRow("the app at the front") << true;
        QTest::addRow("the app in the back") << false;
    }
    void anAnnouncementIsMadeInTheAppsWindow() {
        QFETCH(bool, active);
        test::TestUiEnv env;
        auto window = std::make_unique<QWidget>();
        window->resize(300, 200);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(active ? window.get() : nullptr);
        QCOMPARE(QApplication::activeWindow() != nullptr, active);

        postAnnouncement(QStringLiteral("That confirmation link expired or was already used."), 80);

        auto* speaker = window->findChild<QWidget*>(QStringLiteral("announcement"), Qt::FindDirectChildrenOnly);
        QVERIFY(speaker);
        QCOMPARE(speaker->accessibleName(), QStringLiteral("That confirmation link expired or was already used."));
        QVERIFY(speaker->isVisible());
    }
};

QTEST_MAIN(SystemAnnouncementsTest)
#include "tst_SystemAnnouncements.moc"
