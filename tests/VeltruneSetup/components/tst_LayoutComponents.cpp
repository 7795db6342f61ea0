/*
 * Qt Test cases for the layout components: rows, icon tiles, sections, cards and pages. Row tests
 * compare heightForWidth and child geometry on both sides of wideWidth, the width below which the
 * trailing controls move onto a line of their own. The other tests check fixed insets and spacing
 * through geometry and mapTo, colours through theme tokens and sampled pixels, and headings
 * through accessibility roles.
 */
#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTPage.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTText.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Builds a bare widget holding count buttons in a margin-free horizontal row; the tests hand it to
// a VTRow as its trailing controls.
QWidget* controls(int count) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < count; ++i) {
        layout->addWidget(new VTButton(QStringLiteral("Action %1").arg(i + 1)));
    }
    return box;
}

} // namespace

class LayoutComponentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowMinimumHeights_data() {
        QTest::addColumn<bool>("subtitle");
        QTest::addColumn<bool>("divider");
        QTest::addColumn<int>("height");
        // A row is 44 points with a title only, 64 with a subtitle, and one more point when a
        // divider is shown.
        QTest::addRow("title only") << false << false << 44;
        QTest::addRow("with subtitle") << true << false << 64;
        QTest::addRow("title and divider") << false << true << 45;
        QTest::addRow("subtitle and divider") << true << true << 65;
    }
    void rowMinimumHeights() {
        QFETCH(bool, subtitle);
        QFETCH(bool, divider);
        QFETCH(int, height);
        TestUiEnv env;
        VTRow row(QStringLiteral("Folders"),
                  subtitle ? std::optional<QString>(QStringLiteral("2 approved")) : std::nullopt,
                  std::nullopt, divider);
        QCOMPARE(row.heightForWidth(500), height);
    }

    void rowDividerAndStackedIndent_data() {
        QTest::addColumn<bool>("leading");
        QTest::addColumn<int>("dividerInset");
        QTest::addColumn<int>("controlsX");
        // With a 28-point tile at x 16, the texts, the controls once stacked and the divider all
        // start at 56, leaving 12 points after the tile; without a tile they start at the 16-point
        // margin.
        QTest::addRow("with a tile") << true << 56 << 56;
        QTest::addRow("without") << false << 16 << 16;
    }
    void rowDividerAndStackedIndent() {
        QFETCH(bool, leading);
        QFETCH(int, dividerInset);
        QFETCH(int, controlsX);
        TestUiEnv env;
        auto* row = new VTRow(
            QStringLiteral("A rather long row title"), QStringLiteral("Its subtitle"), std::nullopt, true,
            leading ? new VTIconTile(QStringLiteral("folder"), VTRole::neutral) : nullptr, controls(3));
        QCOMPARE(row->dividerInset(), dividerInset);
        row->show();
        // Narrow: the controls go onto their own line, lined up with the texts.
        row->resize(260, row->heightForWidth(260));
        QVERIFY(row->isStacked());
        QCOMPARE(row->trailing()->x(), controlsX);
        QVERIFY(row->trailing()->y() >= row->subtitleText()->geometry().bottom());
        QCOMPARE(row->titleText()->x(), leading ? 56 : 16);
        // Wide: everything on one line, the controls at the trailing end.
        const int wide = row->wideWidth() + 10;
        row->resize(wide, row->heightForWidth(wide));
        QVERIFY(!row->isStacked());
        // right() is inclusive, so wide − 16 − 1 puts the controls against a 16-point trailing
        // margin.
        QCOMPARE(row->trailing()->geometry().right(), wide - 16 - 1);
        // In the wide layout the controls start at least 8 points after the title's natural width.
        QVERIFY(row->trailing()->x() >= row->titleText()->x() + row->titleText()->sizeHint().width() + 8);
        if (leading) {
            // The tile is centred in the height minus the one divider pixel: (height − 1 − 28) /
            // 2.
            QCOMPARE(row->leading()->geometry(), QRect(16, (row->height() - 1 - 28) / 2, 28, 28));
        }
    }

    // At exactly wideWidth the row stays on one line; one point less makes it stack, and stacking
    // makes it taller.
    void rowSwitchesLayoutExactlyWhenItStopsFitting() {
        TestUiEnv env;
        VTRow row(QStringLiteral("Title"), std::nullopt, std::nullopt, false, nullptr, controls(1));
        const int fits = row.wideWidth();
        row.resize(fits, row.heightForWidth(fits));
        QVERIFY(!row.isStacked());
        row.resize(fits - 1, row.heightForWidth(fits - 1));
        QVERIFY(row.isStacked());
        QVERIFY(row.heightForWidth(fits - 1) > row.heightForWidth(fits));
    }

    // Row titles are held to one line and subtitles to two, each truncated when the text is
    // longer.
    void rowTextsAreLimited() {
        TestUiEnv env;
        const QString longText = QStringList(40, QStringLiteral("words")).join(QLatin1Char(' '));
        VTRow row(longText, longText);
        row.resize(300, row.heightForWidth(300));
        QCOMPARE(row.titleText()->linesForWidth(row.titleText()->width()).size(), 1);
        QVERIFY(row.titleText()->isTruncated());
        QCOMPARE(row.subtitleText()->linesForWidth(row.subtitleText()->width()).size(), 2);
        QVERIFY(row.subtitleText()->isTruncated());
    }

    void rowKeepsAHiddenChildHidden_data() {
        QTest::addColumn<bool>("throughConstructor");
        QTest::addRow("given to the constructor") << true;
        QTest::addRow("given to setTrailing") << false;
    }
    // A hidden gate and a hidden tile keep their state inside a row, whether passed to the
    // constructor or to the setters, and take no room in the layout.
    void rowKeepsAHiddenChildHidden() {
        QFETCH(bool, throughConstructor);
        TestUiEnv env;
        auto* button = new VTButton(QStringLiteral("Remove"));
        auto* gate = vtGate(button, VTGate::hidden());
        auto* tile = new QWidget;
        tile->hide();
        VTRow* row = throughConstructor
                         ? new VTRow(QStringLiteral("Folders"), std::nullopt, std::nullopt, false, tile, gate)
                         : new VTRow(QStringLiteral("Folders"));
        if (!throughConstructor) {
            row->setLeading(tile);
            row->setTrailing(gate);
        }
        Stage stage(row, 0, QSize(500, 80));
        stage.show();
        QApplication::processEvents();
        // Hidden: not drawn, not reachable, and no room kept for it.
        QVERIFY(!gate->isVisible());
        QVERIFY(!button->isVisible());
        QVERIFY(!gate->controlUsable());
        QVERIFY(!tile->isVisible());
        QCOMPARE(row->titleText()->x(), 16);
        QCOMPARE(row->dividerInset(), 16);
        // A temporary row with the same title and no children gives the width to compare against.
        QCOMPARE(row->wideWidth(), VTRow(QStringLiteral("Folders")).wideWidth());
        // Opening the gate brings the control back at the trailing end.
        gate->setGate(VTGate::open());
        QApplication::processEvents();
        QVERIFY(button->isVisible());
        QVERIFY(gate->controlUsable());
        // Once the gate opens, the control sits against the 16-point trailing margin.
        QCOMPARE(gate->geometry().right(), row->width() - 16 - 1);
        // A child nobody hid shows.
        auto* plain = new VTButton(QStringLiteral("Open"));
        row->setTrailing(plain);
        QApplication::processEvents();
        QVERIFY(plain->isVisible());
    }

    void rowSubtitleColour_data() {
        QTest::addColumn<std::optional<VTRole>>("role");
        QTest::addColumn<QString>("token");
        QTest::addRow("danger") << std::optional<VTRole>(VTRole::danger) << "statusDanger";
        QTest::addRow("success") << std::optional<VTRole>(VTRole::success) << "statusSuccess";
        QTest::addRow("no role") << std::optional<VTRole>() << "muted";
    }
    // The subtitle's colour token follows the role: danger and success map to their status tokens,
    // no role to muted. The tokens themselves are compared, not resolved colours.
    void rowSubtitleColour() {
        QFETCH(std::optional<VTRole>, role);
        QFETCH(QString, token);
        TestUiEnv env;
        VTRow row(QStringLiteral("Title"), QStringLiteral("Subtitle"), role);
        const ThemeColor expected = token == QLatin1String("muted")          ? AppTheme::muted()
                                    : token == QLatin1String("statusDanger") ? AppTheme::statusDanger()
                                                                             : AppTheme::statusSuccess();
        QCOMPARE(row.subtitleText()->color(), expected);
    }

    void rowWithoutDividerDrawsNoLine() {
        TestUiEnv env;
        auto* row = new VTRow(QStringLiteral("Title"));
        auto* card = new VTCard(0);
        card->addWidget(row);
        Stage stage(card, 0, QSize(400, 100));
        stage.show();
        // The row's bottom pixel row is plain surface when no divider is shown.
        QVERIFY(nearColor(pixelAt(card, QPoint(200, row->height() - 1)), AppTheme::surface().resolved(), 1));
        row->setShowsDivider(true);
        QApplication::processEvents();
        QVERIFY(!nearColor(pixelAt(card, QPoint(200, row->height() - 1)), AppTheme::surface().resolved(), 1));
        // With the divider on, x 200 shows the line while x 8 is still surface, because the
        // divider starts at the 16-point inset.
        QVERIFY(nearColor(pixelAt(card, QPoint(8, row->height() - 1)), AppTheme::surface().resolved(), 1));
    }

    void iconTileColours_data() {
        QTest::addColumn<VTRole>("role");
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addRow("neutral light") << VTRole::neutral << ColorScheme::light;
        QTest::addRow("neutral dark") << VTRole::neutral << ColorScheme::dark;
        QTest::addRow("warning light") << VTRole::warning << ColorScheme::light;
        QTest::addRow("warning dark") << VTRole::warning << ColorScheme::dark;
    }
    // A neutral tile uses the muted glyph on the tool-row background; a warning tile uses the
    // warning status colour on tint(role, scheme). The tile is 28 × 28 and hidden from assistive
    // technology.
    void iconTileColours() {
        QFETCH(VTRole, role);
        QFETCH(ColorScheme, scheme);
        TestUiEnv env(scheme);
        VTIconTile tile(QStringLiteral("exclamationmark.triangle"), role);
        if (role == VTRole::neutral) {
            QCOMPARE(tile.glyphColor(), AppTheme::muted().resolve(scheme));
            QCOMPARE(tile.tileColor(), AppTheme::toolRowBackground().resolve(scheme));
        } else {
            QCOMPARE(tile.glyphColor(), AppTheme::statusWarning().resolve(scheme));
            QCOMPARE(tile.tileColor(), tint(role, scheme));
        }
        QCOMPARE(tile.size(), QSize(28, 28));
        QVERIFY(QAccessible::queryAccessibleInterface(&tile)->state().invisible);
    }

    void sectionHeaderAndFooter() {
        TestUiEnv env;
        VTSection section(QStringLiteral("Approved folders"));
        section.addWidget(new VTRow(QStringLiteral("Documents")));
        QCOMPARE(section.titleText()->text(), QStringLiteral("Approved folders"));
        const QStringList shown = section.titleText()->linesForWidth(500);
        // The header is drawn in upper case, while the accessible name keeps the original case.
        QCOMPARE(shown, QStringList{QStringLiteral("APPROVED FOLDERS")});
        QAccessibleInterface* header = QAccessible::queryAccessibleInterface(section.titleText());
        QCOMPARE(header->role(), QAccessible::Heading);
        QCOMPARE(header->text(QAccessible::Name), QStringLiteral("Approved folders"));
        QVERIFY(section.footerText()->isHidden());
        section.setFooter(QStringLiteral("Your phone can open these folders."));
        QVERIFY(!section.footerText()->isHidden());
        // The section's card has zero padding, so rows inside it run edge to edge.
        QCOMPARE(section.card()->padding(), 0.0);
    }

    void sectionAccessorySitsAtTheEndOfTheHeader() {
        TestUiEnv env;
        auto* section = new VTSection(QStringLiteral("Providers"));
        auto* accessory = new VTButton(QStringLiteral("Refresh"), VTButton::Style::link);
        section->setAccessory(accessory);
        section->addWidget(new VTRow(QStringLiteral("Codex")));
        Stage stage(section, 0, QSize(500, 160));
        stage.show();
        // The accessory ends 4 points inside the 500-point width and the title starts 4 points in;
        // the card starts 8 points below whichever of the two ends lower.
        QCOMPARE(accessory->geometry().right(), 500 - 4 - 1);
        QCOMPARE(section->titleText()->x(), 4);
        QCOMPARE(section->card()->y(),
                 qMax(accessory->geometry().bottom(), section->titleText()->geometry().bottom()) + 1 + 8);
    }

    void cardWithoutPaddingPlacesContentEdgeToEdge() {
        TestUiEnv env;
        auto* card = new VTCard(0);
        auto* row = new VTRow(QStringLiteral("Edge"));
        card->addWidget(row);
        Stage stage(card, 0, QSize(300, 44));
        stage.show();
        // With zero padding the row fills the whole 300 × 44 card.
        QCOMPARE(row->geometry(), QRect(0, 0, 300, 44));
        // The border stays inside: the outermost column at mid-height is the border over the
        // surface, not the stage's background.
        const QColor edge = pixelAt(card, QPoint(0, 22));
        QVERIFY(!nearColor(edge, AppTheme::background().resolved(), 1));
    }

    void cardPaddingAndColours_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addRow("light") << ColorScheme::light;
        QTest::addRow("dark") << ColorScheme::dark;
    }
    void cardPaddingAndColours() {
        QFETCH(ColorScheme, scheme);
        TestUiEnv env(scheme);
        auto* card = new VTCard(16);
        auto* text = new VTText(QStringLiteral("Inside"));
        card->addWidget(text);
        Stage stage(card, 20, QSize(300, 120));
        stage.show();
        // Padding 16 places the content 16 points in from the top-left.
        QCOMPARE(text->pos(), QPoint(16, 16));
        QVERIFY(nearColor(pixelAt(card, QPoint(card->width() / 2, card->height() - 8)),
                          AppTheme::surface().resolve(scheme), 1));
        // The corner is cut: the very corner shows the background behind the card.
        QVERIFY(nearColor(pixelAt(&stage, QPoint(20, 20)), AppTheme::background().resolve(scheme), 2));
    }

    void pageColumnIsCentredAndLimited_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columnWidth");
        // The column is limited to 760 points and centred: in 1200 it starts at (1200 − 760) / 2 =
        // 220, while in 600 it takes the full width and starts at 0.
        QTest::addRow("wide area") << 1200 << 760;
        QTest::addRow("narrow area") << 600 << 600;
    }
    void pageColumnIsCentredAndLimited() {
        QFETCH(int, width);
        QFETCH(int, columnWidth);
        TestUiEnv env;
        VTPage page(QStringLiteral("Providers"), QStringLiteral("Coding agents on this Mac."));
        auto* accessory = new VTButton(QStringLiteral("Refresh"));
        page.setAccessory(accessory);
        auto* section = new VTSection(QStringLiteral("Installed"));
        page.addWidget(section);
        page.resize(width, 700);
        page.show();
        QApplication::processEvents();
        QWidget* column = page.column();
        QCOMPARE(column->width(), columnWidth);
        QCOMPARE(column->x(), (width - columnWidth) / 2);
        // Sections are inset 32 points on each side of the column, so 760 gives 696.
        QCOMPARE(section->width(), columnWidth - 64);
        QCOMPARE(section->mapTo(column, QPoint(0, 0)).x(), 32);
        // The title starts 32 points in and 24 points down from the column's top-left.
        QCOMPARE(page.titleText()->mapTo(column, QPoint(0, 0)), QPoint(32, 24));
        // The accessory ends at the column's trailing inset, at least 12 points after the titles.
        QCOMPARE(accessory->mapTo(column, QPoint(accessory->width(), 0)).x(), columnWidth - 32);
        QCOMPARE(QAccessible::queryAccessibleInterface(page.titleText())->role(), QAccessible::Heading);
        QVERIFY(!page.subtitleText()->isHidden());
        page.setSubtitle({});
        // Setting an empty subtitle hides the subtitle text.
        QVERIFY(page.subtitleText()->isHidden());
    }

    void pageAccessoryStandsOnTheTitlesFirstBaseline_data() {
        QTest::addColumn<QString>("subtitle");
        QTest::addRow("no subtitle") << QString();
        QTest::addRow("one line") << QStringLiteral("Coding agents on this Mac.");
        QTest::addRow("two lines") << QStringLiteral("Coding agents found on this Mac, with their sign-in state and the "
                                                     "version each one reports, refreshed every fifteen seconds.");
    }
    void pageAccessoryStandsOnTheTitlesFirstBaseline() {
        QFETCH(QString, subtitle);
        TestUiEnv env;
        VTPage page(QStringLiteral("Providers"), subtitle);
        auto* accessory = new VTButton(QStringLiteral("Refresh"));
        page.setAccessory(accessory);
        page.resize(600, 500);
        page.show();
        QApplication::processEvents();
        if (!subtitle.isEmpty()) {
            // At 600 points a subtitle longer than 40 characters is expected to wrap to two lines,
            // a shorter one to stay on one.
            QCOMPARE(page.subtitleText()->linesForWidth(page.subtitleText()->width()).size(), subtitle.size() > 40 ? 2 : 1);
        }
        QWidget* column = page.column();
        // Both texts are drawn centred in a line of their font's height.
        const QFontMetricsF titleFont(vtFont(TextStyle::largeTitle, FontWeight::semibold));
        const QFontMetricsF buttonFont(vtFont(TextStyle::body, FontWeight::regular));
        // Both baselines assume text centred in a line of its font's height: top + ascent for the
        // title, and for the button top + (height − line height) / 2 + ascent.
        const qreal titleBaseline = page.titleText()->mapTo(column, QPoint(0, 0)).y() + titleFont.ascent();
        const qreal accessoryBaseline =
            accessory->mapTo(column, QPoint(0, 0)).y() + (accessory->height() - buttonFont.height()) / 2.0 + buttonFont.ascent();
        // The accessory's baseline must be within one point of the title's first baseline,
        // whatever the subtitle's length.
        QVERIFY2(qAbs(titleBaseline - accessoryBaseline) <= 1.0,
                 qPrintable(QStringLiteral("title baseline %1, accessory baseline %2").arg(titleBaseline).arg(accessoryBaseline)));
        // Still at the trailing end, at least 12 points after the titles.
        QCOMPARE(accessory->mapTo(column, QPoint(accessory->width(), 0)).x(), column->width() - 32);
        // The title's right edge plus 12 points must not pass the accessory's left edge.
        QVERIFY(page.titleText()->mapTo(column, QPoint(page.titleText()->width(), 0)).x() + 12 <= accessory->mapTo(column, QPoint(0, 0)).x());
        // The content starts 24 points below the whole header.
        QCOMPARE(page.titleText()->mapTo(column, QPoint(0, 0)).y(), 24);
    }
};

// Generates main(), which creates the application object and runs every private slot.
QTEST_MAIN(LayoutComponentsTest)
#include "tst_LayoutComponents.moc"
