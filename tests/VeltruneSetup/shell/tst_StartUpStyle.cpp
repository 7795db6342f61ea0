// The app's style is the one Qt chose, but the menu bar's overflow icon is read only when it is
// first drawn: the same picture, later.
#include "VeltruneSetup/shell/StartUpStyle.h"

#include <QApplication>
#include <QMenuBar>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace veltrune;

class StartUpStyleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Draws the overflow icon through StartUpStyle and through a second, plain instance of the
    // same style, and expects the same pixels and the same size at 16×16.
    void theOverflowIconIsTheChosenStylesOnceDrawn() {
        const QString chosen = QApplication::style()->name();
        // Both styles are made from the name Qt picked for the running app, so the comparison
        // holds whatever platform style is active.
        StartUpStyle style(QStyleFactory::create(chosen));
        std::unique_ptr<QStyle> plain(QStyleFactory::create(chosen));
        const auto which = QStyle::SP_ToolBarHorizontalExtensionButton;
        // The icon is taken before any pixmap is made; the pixmap calls below are what draw it.
        const QIcon later = style.standardIcon(which);
        QVERIFY(!later.isNull());
        const QImage expected = plain->standardIcon(which).pixmap(QSize(16, 16)).toImage();
        QVERIFY(!expected.isNull());
        QCOMPARE(later.pixmap(QSize(16, 16)).toImage(), expected);
        QCOMPARE(later.actualSize(QSize(16, 16)), plain->standardIcon(which).actualSize(QSize(16, 16)));
    }

    void otherIconsComeFromTheChosenStyleAsTheyAre() {
        const QString chosen = QApplication::style()->name();
        StartUpStyle style(QStyleFactory::create(chosen));
        std::unique_ptr<QStyle> plain(QStyleFactory::create(chosen));
        const QImage expected = plain->standardIcon(QStyle::SP_DialogOkButton).pixmap(QSize(16, 16)).toImage();
        QCOMPARE(style.standardIcon(QStyle::SP_DialogOkButton).pixmap(QSize(16, 16)).toImage(), expected);
    }

    void theMenuBarsOverflowButtonShowsTheIcon() {
        // Installed before the menu bar is built, so the bar's overflow button gets its icon from
        // this style.
        StartUpStyle::install();
        QMenuBar bar;
        // The first tool button child of the bar is taken as its overflow button.
        auto* overflow = bar.findChild<QToolButton*>();
        QVERIFY(overflow);
        QVERIFY(!overflow->icon().isNull());
        QVERIFY(!overflow->icon().pixmap(QSize(16, 16)).isNull());
    }
};

QTEST_MAIN(StartUpStyleTest)
#include "tst_StartUpStyle.moc"
