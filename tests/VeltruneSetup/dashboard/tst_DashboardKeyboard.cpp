// The dashboard without a mouse: the focus when it first shows and after a section change (on the
// sidebar's list, whose arrow keys then move between sections), Tab through every page and the
// add-computer sheet in reading order, and a control reached by Tab scrolled into view.
#include "tests/VeltruneSetup/dashboard/DashboardPageHarness.h"

#include "VeltruneSetup/components/IdentityHolder.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTPage.h"
#include "VeltruneSetup/dashboard/AddComputerSheet.h"
#include "VeltruneSetup/dashboard/AppRouter.h"
#include "VeltruneSetup/dashboard/DashboardSidebar.h"
#include "VeltruneSetup/dashboard/DashboardView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::dashboard;

Q_DECLARE_METATYPE(veltrune::DashboardSection)

namespace {

void activate(QWidget* window) {
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
}

QString describe(const QWidget* widget) {
    if (!widget) return QStringLiteral("(nothing)");
    return widget->metaObject()->className() + QStringLiteral(" '") +
           (widget->accessibleName().isEmpty() ? widget->objectName() : widget->accessibleName()) +
           QLatin1Char('\'');
}

QString describe(const QList<QWidget*>& widgets) {
    QStringList out;
    for (const QWidget* widget : widgets) out.append(describe(widget));
    return out.join(QStringLiteral(" → "));
}

// The controls Tab reaches from `start`, in order, until the focus comes back to it.
QList<QWidget*> tabWalk(QWidget* window, QWidget* start, int limit = 120) {
    start->setFocus(Qt::TabFocusReason);
    QList<QWidget*> seen;
    for (int i = 0; i < limit; ++i) {
        QWidget* from = window->focusWidget() ? window->focusWidget() : window;
        QTest::keyClick(from, Qt::Key_Tab);
        QWidget* now = window->focusWidget();
        if (!now || now == start || seen.contains(now)) break;
        seen.append(now);
    }
    return seen;
}

// An unchosen item of a group of choices, which Tab may pass over (the group is one stop).
bool isUnchosenChoice(const QWidget* widget) {
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return button && button->isCheckable() && !button->isChecked() &&
           (button->autoExclusive() || (button->group() && button->group()->exclusive()));
}

// The controls below `root` a person can reach with Tab: shown, enabled, taking Tab focus.
QList<QWidget*> reachable(QWidget* root) {
    QList<QWidget*> out;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            !widget->focusProxy() && !isUnchosenChoice(widget)) {
            out.append(widget);
        }
    }
    return out;
}

// The first step of `walk` that goes back against reading order (up the page, or left along a
// line), described; empty when there is none. Scrolling moves everything together, so the
// places are compared in the scrolled content's coordinates.
QString againstReadingOrder(const QList<QWidget*>& walk, QWidget* content) {
    for (int i = 1; i < walk.size(); ++i) {
        const QRect a(walk[i - 1]->mapTo(content, QPoint(0, 0)), walk[i - 1]->size());
        const QRect b(walk[i]->mapTo(content, QPoint(0, 0)), walk[i]->size());
        const bool above = b.bottom() < a.top();
        const bool sameLine = b.top() <= a.bottom() && a.top() <= b.bottom();
        const bool leftOnTheLine = sameLine && b.right() < a.left();
        if (above || leftOnTheLine) {
            return describe(walk[i - 1]) + QStringLiteral(" then ") + describe(walk[i]) + QStringLiteral(" in ") +
                   describe(walk);
        }
    }
    return {};
}

// A dashboard on a signed-in store with everything a page can show: a healthy Mac, devices,
// setup commands.
struct Dashboard {
    GatedHarness g;
    AppRouter router;
    DashboardView* view = nullptr;

    explicit Dashboard(DashboardSection section, QSize size = QSize(980, 720)) {
        healthyMac(g.store());
        g.store().setDevices(twelveDevices());
        g.store().setSetupCommands(threeSetupCommands());
        router.setSection(section);
        view = new DashboardView(g.store(), router);
        g.h.show(view, size);
        activate(g.h.window());
    }
    QListWidget* list() const { return view->sidebar()->list(); }
    QWidget* window() const { return g.h.window(); }
};

} // namespace

class DashboardKeyboardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sections_data() {
        QTest::addColumn<DashboardSection>("section");
        QTest::addRow("this Mac") << DashboardSection::thisMac;
        QTest::addRow("folders") << DashboardSection::folders;
        QTest::addRow("providers") << DashboardSection::providers;
        QTest::addRow("devices") << DashboardSection::devices;
        QTest::addRow("account") << DashboardSection::account;
    }

    // Tab from the sidebar goes through the page top to bottom, left to right along a line,
    // reaches each of its controls once, and comes back to the sidebar.
    void tabFollowsReadingOrder_data() { sections_data(); }
    void tabFollowsReadingOrder() {
        QFETCH(DashboardSection, section);
        Dashboard d(section);
        auto* page = qobject_cast<VTPage*>(d.view->currentPage());
        QVERIFY(page);
        const QList<QWidget*> walk = tabWalk(d.window(), d.list());
        QList<QWidget*> inPage;
        for (QWidget* widget : walk) {
            if (page->isAncestorOf(widget)) inPage.append(widget);
        }
        QVERIFY2(!inPage.isEmpty(), qPrintable(describe(walk)));
        const QString wrong = againstReadingOrder(inPage, page->widget());
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        for (QWidget* control : reachable(page)) {
            QVERIFY2(inPage.contains(control),
                     qPrintable(describe(control) + QStringLiteral(" is never reached: ") + describe(walk)));
        }
        // The walk ends back on the sidebar.
        QCOMPARE(d.window()->focusWidget(), static_cast<QWidget*>(d.list()));
    }

    // A control that Tab reaches is scrolled into view: the page starts scrolled to its end, so
    // the first control is above what shows.
    void tabScrollsTheFocusedControlIntoView_data() { sections_data(); }
    void tabScrollsTheFocusedControlIntoView() {
        QFETCH(DashboardSection, section);
        Dashboard d(section, QSize(900, 300));
        auto* page = qobject_cast<VTPage*>(d.view->currentPage());
        QVERIFY(page);
        QScrollBar* bar = page->verticalScrollBar();
        if (bar->maximum() == 0) {
            QSKIP("the page fits without scrolling");
        }
        bar->setValue(bar->maximum());
        d.list()->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < 6; ++i) {
            QTest::keyClick(d.window()->focusWidget(), Qt::Key_Tab);
            QWidget* focus = d.window()->focusWidget();
            QVERIFY(focus);
            if (!page->isAncestorOf(focus)) continue;
            const QRect shown(focus->mapTo(page->viewport(), QPoint(0, 0)), focus->size());
            QVERIFY2(page->viewport()->rect().contains(shown),
                     qPrintable(describe(focus) + QStringLiteral(" is out of view")));
        }
    }

    // After a section change the list has the keyboard focus (the control focused on the old page
    // is gone), and its arrow keys move on.
    void aSectionChangePutsTheFocusOnTheList() {
        Dashboard d(DashboardSection::thisMac);
        auto* button = d.view->currentPage()->findChild<VTButton*>();
        QVERIFY(button);
        button->setFocus(Qt::TabFocusReason);
        QCOMPARE(d.window()->focusWidget(), static_cast<QWidget*>(button));
        d.router.setSection(DashboardSection::folders);
        d.g.h.settle();
        QCOMPARE(d.window()->focusWidget(), static_cast<QWidget*>(d.list()));
        QTest::keyClick(d.window()->focusWidget(), Qt::Key_Down);
        d.g.h.settle();
        QCOMPARE(d.router.section(), DashboardSection::providers);
        QCOMPARE(d.window()->focusWidget(), static_cast<QWidget*>(d.list()));
    }

    // The dashboard as the first screen, built while the window already shows (after the
    // launch view): the list has the focus once it is on screen.
    void theDashboardTakesTheFocusWhenItAppears() {
        GatedHarness g;
        AppRouter router;
        auto* holder = new IdentityHolder;
        g.h.show(holder);
        activate(g.h.window());
        holder->hold(QStringLiteral("dashboard"), [&] { return new DashboardView(g.store(), router); });
        g.h.settle();
        auto* view = qobject_cast<DashboardView*>(holder->current());
        QVERIFY(view);
        QCOMPARE(g.h.window()->focusWidget(), static_cast<QWidget*>(view->sidebar()->list()));
        QTest::keyClick(view->sidebar()->list(), Qt::Key_Down);
        g.h.settle();
        QCOMPARE(router.section(), DashboardSection::folders);
    }

    // The add-computer sheet: Tab goes through the form in reading order and reaches each control.
    void addComputerSheetTabsInReadingOrder() {
        GatedHarness g;
        auto* host = new QWidget;
        g.h.show(host, QSize(760, 720));
        QPointer<AddComputerSheet> sheet = new AddComputerSheet(g.store(), host);
        sheet->open();
        g.h.settle();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        activate(sheet);
        QWidget* start = sheet->nameField()->findChild<QWidget*>(QStringLiteral("fieldLineEdit"));
        QVERIFY(start);
        QList<QWidget*> walk = tabWalk(sheet, start);
        walk.prepend(start);
        const QString wrong = againstReadingOrder(walk, sheet);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        for (QWidget* control : reachable(sheet->form())) {
            QVERIFY2(walk.contains(control),
                     qPrintable(describe(control) + QStringLiteral(" is never reached: ") + describe(walk)));
        }
        sheet->QDialog::reject();
    }
};

QTEST_MAIN(DashboardKeyboardTest)
#include "tst_DashboardKeyboard.moc"
