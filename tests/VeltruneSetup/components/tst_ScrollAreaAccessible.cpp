// A scroll area as a screen reader reads it: its viewport and the scroll bars that show. A
// screen reader asks for a child by an index it read a moment before; once a scroll bar has gone
// (the page grew shorter, as after "Stop sharing"), that index names no child and must be
// answered with none rather than read past the children.
#include "VeltruneSetup/components/VTPage.h"
#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

using namespace veltrune;

namespace {

using MakeArea = std::function<std::unique_ptr<QAbstractScrollArea>()>;

std::unique_ptr<QAbstractScrollArea> tallScrollArea() {
    auto area = std::make_unique<QScrollArea>();
    auto* content = new QWidget;
    content->setMinimumSize(150, 2000);
    area->setWidget(content);
    return area;
}

std::unique_ptr<QAbstractScrollArea> page() {
    auto page = std::make_unique<VTPage>(QStringLiteral("This Mac"), QStringLiteral("Shared with your phone"));
    auto* content = new QWidget;
    content->setMinimumSize(150, 2000);
    page->addWidget(content);
    return page;
}

} // namespace

Q_DECLARE_METATYPE(MakeArea)

class ScrollAreaAccessibleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void anIndexPastAHiddenScrollBarNamesNoChild_data() {
        QTest::addColumn<MakeArea>("make");
        QTest::addRow("a scroll area") << MakeArea(tallScrollArea);
        QTest::addRow("a bare scroll area") << MakeArea([] { return std::make_unique<QAbstractScrollArea>(); });
        QTest::addRow("a page") << MakeArea(page);
    }
    void anIndexPastAHiddenScrollBarNamesNoChild() {
        QFETCH(MakeArea, make);
        test::TestUiEnv env;
        const std::unique_ptr<QAbstractScrollArea> area = make();
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->resize(240, 200);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));

        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(area.get());
        QVERIFY(accessible);
        QCOMPARE(accessible->role(), QAccessible::Client);
        QCOMPARE(accessible->childCount(), 2);
        QCOMPARE(accessible->child(0)->object(), area->viewport());
        QAccessibleInterface* bar = accessible->child(1);
        QVERIFY(bar);
        QCOMPARE(bar->object(), area->verticalScrollBar()->parentWidget());
        QCOMPARE(accessible->indexOfChild(bar), 1);

        // The content no longer needs scrolling: the scroll bar goes, and with it the second child.
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QTRY_VERIFY(!area->verticalScrollBar()->isVisible());
        QCOMPARE(accessible->childCount(), 1);
        QCOMPARE(accessible->child(1), nullptr);
        QCOMPARE(accessible->child(7), nullptr);
        QCOMPARE(accessible->child(-1), nullptr);
        QCOMPARE(accessible->child(0)->object(), area->viewport());
        QCOMPARE(accessible->indexOfChild(bar), -1);
    }
};

QTEST_MAIN(ScrollAreaAccessibleTest)
#include "tst_ScrollAreaAccessible.moc"
