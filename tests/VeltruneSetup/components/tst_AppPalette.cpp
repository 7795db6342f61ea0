// What Qt draws itself follows the appearance: the application palette is the dark one built from
// the theme's colours while the appearance is dark, the desktop's own while it is light, switching
// while the app runs. Pictures of a dark alert, a dark menu and a dark scrolled page.
#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/components/AppPalette.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTPage.h"
#include "VeltruneSetup/components/VTText.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QScrollBar>
#include <QTest>

#include <cmath>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// The average lightness of a widget's picture over `area` (its whole rect when empty).
double lightness(QWidget* widget, QRect area = {}) {
    // Grabs the widget, or only `area` of it, and averages HSL lightness (0 for black, 1 for
    // white) over every second pixel in each direction; a 10×6 grab samples 5×3 = 15 pixels.
    const QImage image = widget->grab(area.isEmpty() ? widget->rect() : area).toImage();
    double sum = 0;
    qsizetype count = 0;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            sum += image.pixelColor(x, y).lightnessF();
            ++count;
        }
    }
    // An empty grab has no samples, so it reports 0 instead of dividing by zero.
    return count ? sum / double(count) : 0;
}

// Fourteen text cards make the page taller than the 640×420 stage in darkScrolledPage, which
// checks that the vertical scroll bar is shown.
VTPage* longPage() {
    auto* page = new VTPage(QStringLiteral("Activity"), QStringLiteral("Everything your phone did on this Mac."));
    for (int i = 0; i < 14; ++i) {
        auto* card = new VTCard(16);
        card->addWidget(new VTText(QStringLiteral("Entry %1: opened a folder from the phone.").arg(i + 1)));
        page->addWidget(card);
    }
    return page;
}

} // namespace

class AppPaletteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The dark palette's fill roles are the theme tokens' dark values. Its text roles must be
    // light (lightness above 0.7) and reach 7:1 against the window, the WCAG AAA level for body
    // text.
    void darkPaletteComesFromTheTheme() {
        const QPalette dark = darkAppPalette();
        QCOMPARE(dark.color(QPalette::Active, QPalette::Window), AppTheme::background().dark());
        QCOMPARE(dark.color(QPalette::Active, QPalette::Base), AppTheme::fieldBackground().dark());
        QCOMPARE(dark.color(QPalette::Active, QPalette::Button), AppTheme::surface().dark());
        QCOMPARE(dark.color(QPalette::Active, QPalette::Highlight), AppTheme::accent().dark());
        for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
            QVERIFY(dark.color(QPalette::Active, role).lightnessF() > 0.7);
            QVERIFY(contrastRatio(dark.color(QPalette::Active, role), dark.color(QPalette::Active, QPalette::Window)) >= 7.0);
            // Disabled texts are quieter, yet readable.
            const QColor disabled = dark.color(QPalette::Disabled, role);
            QVERIFY(disabled.lightnessF() < dark.color(QPalette::Active, role).lightnessF());
            // Disabled text is measured against the disabled group's own Window colour, not the
            // active one.
            QVERIFY(contrastRatio(disabled, dark.color(QPalette::Disabled, QPalette::Window)) >= 3.0);
        }
        // Selected text needs at least 3:1 on the accent highlight.
        QVERIFY(contrastRatio(dark.color(QPalette::Active, QPalette::HighlightedText),
                         dark.color(QPalette::Active, QPalette::Highlight)) >= 3.0);
    }

    // The application palette switches with the appearance while the app runs.
    void followsTheAppearance() {
        TestUiEnv ui(ColorScheme::light);
        // Captured before any follower exists, so it is the desktop palette the follower must hand
        // back.
        const QPalette desktop = QApplication::palette();
        {
            AppPalette follower(ui.env());
            // In light appearance the follower leaves the application palette untouched.
            QCOMPARE(QApplication::palette(), desktop);
            ui.setScheme(ColorScheme::dark);
            // The switch is checked only after pending events have run.
            QApplication::processEvents();
            QCOMPARE(QApplication::palette().color(QPalette::Window), AppTheme::background().dark());
            QCOMPARE(QApplication::palette(), darkAppPalette());
            // New and existing widgets read it.
            QWidget plain;
            // A widget created while dark starts with the dark Window colour.
            QCOMPARE(plain.palette().color(QPalette::Window), AppTheme::background().dark());
            ui.setScheme(ColorScheme::light);
            QApplication::processEvents();
            QCOMPARE(QApplication::palette(), desktop);
            // The same widget, created while dark, picks up the desktop colours once the
            // appearance turns light.
            QCOMPARE(plain.palette().color(QPalette::Window), desktop.color(QPalette::Window));
            QCOMPARE(plain.palette().color(QPalette::Text), desktop.color(QPalette::Text));
            // Dark is left active as the scope closes, so this checks that destroying the follower
            // restores the desktop palette even from dark.
            ui.setScheme(ColorScheme::dark);
        }
        // Gone: the desktop's palette again.
        QCOMPARE(QApplication::palette(), desktop);
    }

    // Starting in the dark appearance starts with the dark palette.
    void startsDark() {
        TestUiEnv ui(ColorScheme::dark);
        AppPalette follower(ui.env());
        // No scheme change happens here, so the dark palette must come from the constructor
        // itself.
        QCOMPARE(QApplication::palette().color(QPalette::Base), AppTheme::fieldBackground().dark());
    }

    void darkAlert() {
        TestUiEnv ui(ColorScheme::dark);
        AppPalette follower(ui.env());
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Veltrune"), QStringLiteral("Stop sharing this Mac?"),
                        QMessageBox::Cancel);
        box.setInformativeText(QStringLiteral("Your phone can no longer use it until you share it again."));
        box.addButton(QStringLiteral("Stop sharing"), QMessageBox::DestructiveRole);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        // An average lightness below 0.3 means the box, its text and its buttons are drawn mostly
        // dark.
        QVERIFY(lightness(&box) < 0.3);
        QVERIFY(!saveSnapshot(&box, QStringLiteral("app-palette-alert-dark")).isEmpty());
    }

    void darkMenu() {
        TestUiEnv ui(ColorScheme::dark);
        AppPalette follower(ui.env());
        QMenu menu;
        menu.addAction(QStringLiteral("Restart"));
        // A disabled item puts the disabled text colour into the picture as well.
        menu.addAction(QStringLiteral("Stop"))->setEnabled(false);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Open Login Items"));
        // popup shows the menu as its own window at (20, 20), and that window must be exposed
        // before it can be grabbed.
        menu.popup(QPoint(20, 20));
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QVERIFY(lightness(&menu) < 0.3);
        QVERIFY(!saveSnapshot(&menu, QStringLiteral("app-palette-menu-dark")).isEmpty());
        menu.close();
    }

    // The scroll bar of a page that scrolls is drawn dark too.
    void darkScrolledPage() {
        TestUiEnv ui(ColorScheme::dark);
        AppPalette follower(ui.env());
        Stage stage(longPage(), 0, QSize(640, 420));
        stage.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stage));
        auto* page = stage.findChild<VTPage*>();
        QVERIFY(page);
        QScrollBar* bar = page->verticalScrollBar();
        QVERIFY(bar->isVisible());
        // Scrolling to half the maximum moves the handle away from the track's end before the bar
        // is measured.
        bar->setValue(bar->maximum() / 2);
        QApplication::processEvents();
        // The bar is judged by its own grab, not by the whole page's.
        QVERIFY(lightness(bar) < 0.35);
        QVERIFY(!saveSnapshot(&stage, QStringLiteral("app-palette-scrolled-page-dark")).isEmpty());
        // The follower is still alive, so turning light must give the bar the desktop's drawing,
        // which is then measured above 0.6.
        ui.setScheme(ColorScheme::light);
        QApplication::processEvents();
        QVERIFY(lightness(bar) > 0.6);
        QVERIFY(!saveSnapshot(&stage, QStringLiteral("app-palette-scrolled-page-light")).isEmpty());
    }
};

// Creates the application object and runs each private slot as a test, in declaration order.
QTEST_MAIN(AppPaletteTest)
#include "tst_AppPalette.moc"
