/*
 * Checks the theme's colour rules: hex strings parse into opaque colours, each named token has its
 * light and dark value, and a token resolves for whichever appearance TestUiEnv has set. Status
 * roles are checked against their hex values and their translucent tints. The contrast tests build
 * every backdrop a text sits on and require WCAG AA 4.5:1. These backdrops include the hardest
 * pixel of the rendered AtmosphereBackground and translucent layers composited with over. The
 * version footer's label, and the choice of light or dark from the portal setting and the palette,
 * are checked from tables of inputs.
 */
#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/AppVersionFooter.h"
#include "VeltruneSetup/components/AtmosphereBackground.h"
#include "VeltruneSetup/components/SystemUiServices.h"
#include "VeltruneSetup/components/VTRoleColors.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <cmath>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// `top` painted over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom) {
    // Source-over blending, one channel at a time. The bottom's alpha is ignored and the result is
    // opaque: white at alpha 0.6 over black gives 0.6 in each channel.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + bottom.redF() * (1 - a)),
                            float(top.greenF() * a + bottom.greenF() * (1 - a)),
                            float(top.blueF() * a + bottom.blueF() * (1 - a)));
}

// The window's backdrop where it is closest to the text colour: its darkest pixel in light
// appearance, its lightest in dark, over a few window sizes.
QColor hardestBackdrop(bool dark) {
    // Starts invalid, so the first sampled pixel always becomes the seed.
    QColor hardest;
    // A fresh backdrop is rendered at each size, and the hardest pixel is kept across all three
    // sizes.
    for (const QSize size : {QSize(980, 720), QSize(1280, 800), QSize(760, 560)}) {
        AtmosphereBackground backdrop;
        backdrop.resize(size);
        // Format_RGB32 stores one 32-bit QRgb per pixel, which is why each scan line can be read
        // as a QRgb array below.
        QImage image(size, QImage::Format_RGB32);
        backdrop.render(&image);
        for (int y = 0; y < image.height(); y += 2) {
            const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < image.width(); x += 2) {
                const QColor pixel = QColor::fromRgb(line[x]);
                // In dark appearance the text is light, so the most luminous pixel is the hardest;
                // in light appearance, the least luminous one is.
                if (!hardest.isValid() || (dark ? relativeLuminance(pixel) > relativeLuminance(hardest) : relativeLuminance(pixel) < relativeLuminance(hardest))) {
                    hardest = pixel;
                }
            }
        }
    }
    return hardest;
}

} // namespace

class AppThemeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hexParsing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("expected");
        const QColor black = QColor::fromRgb(0, 0, 0);
        // Rows that fail to parse expect opaque black. The three-, four- and eight-digit rows show
        // that only six digits are accepted.
        QTest::addRow("with number sign") << "#3D6FE8" << QColor::fromRgb(61, 111, 232);
        QTest::addRow("bare") << "3D6FE8" << QColor::fromRgb(61, 111, 232);
        QTest::addRow("lower case, blanks around") << "  #3d6fe8\n" << QColor::fromRgb(61, 111, 232);
        QTest::addRow("empty") << "" << black;
        QTest::addRow("three digits") << "FFF" << black;
        QTest::addRow("four digits") << "FFFF" << black;
        QTest::addRow("eight digits") << "3D6FE8FF" << black;
        // The scan stops at G and reads 0x12345, which splits into 0x01, 0x23 and 0x45, that is
        // (1, 35, 69).
        QTest::addRow("scan stops at G") << "12345G" << QColor::fromRgb(1, 35, 69);
        QTest::addRow("inner blank") << "3D 6FE8" << black;
        // The six characters pass the length rule, and the value reads as 0x1234, which is 0x00,
        // 0x12, 0x34.
        QTest::addRow("0x prefix counts as characters") << "0x1234" << QColor::fromRgb(0, 0x12, 0x34);
        QTest::addRow("no digits at all") << "ZZZZZZ" << black;
        QTest::addRow("only punctuation") << "#-#" << black;
        // The trailing semicolon ends the scan after six digits, giving white.
        QTest::addRow("trailing punctuation") << "#FFFFFF;" << QColor::fromRgb(255, 255, 255);
        // The letter e plus U+0301 is two code units but one character, so the string counts as
        // six characters and reads as ABCDEE.
        QTest::addRow("combining mark joins its letter: six characters") << QStringLiteral("ABCDEe\u0301") << QColor::fromRgb(0xAB, 0xCD, 0xEE);
        QTest::addRow("full-width digits are not hex") << QStringLiteral("\uFF11\uFF12\uFF13\uFF14\uFF15\uFF16") << black;
    }
    void hexParsing() {
        QFETCH(QString, text);
        QFETCH(QColor, expected);
        const QColor color = colorFromHex(text);
        // Comparing rgba checks alpha too, and alpha must be 255 even for the eight-digit row.
        QCOMPARE(color.rgba(), expected.rgba());
        QCOMPARE(color.alpha(), 255);
    }

    void tokens_data() {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        // hex reuses colorFromHex, so these rows rely on hexParsing holding. alpha sets alphaF for
        // the translucent tokens.
        auto hex = [](const char* h) { return colorFromHex(QString::fromLatin1(h)); };
        auto alpha = [](QColor c, qreal a) { c.setAlphaF(float(a)); return c; };
        // The accent family has one value for both appearances.
        QTest::addRow("accent") << "accent" << hex("3D6FE8") << hex("3D6FE8");
        QTest::addRow("accentDeep") << "accentDeep" << hex("2A56C7") << hex("2A56C7");
        QTest::addRow("accentSoft") << "accentSoft" << hex("8BB0F5") << hex("8BB0F5");
        QTest::addRow("background") << "background" << hex("F0F3F8") << hex("0A0E14");
        QTest::addRow("backgroundSecondary") << "backgroundSecondary" << hex("E4EAF2") << hex("121821");
        QTest::addRow("surface") << "surface" << hex("FFFFFF") << hex("151B24");
        QTest::addRow("fieldBackground") << "fieldBackground" << hex("F4F6FA") << hex("1A2330");
        QTest::addRow("separator") << "separator" << alpha(Qt::black, 0.07) << alpha(Qt::white, 0.09);
        QTest::addRow("muted") << "muted" << hex("586675") << hex("9AA6B5");
        QTest::addRow("dim") << "dim" << hex("606A77") << hex("7D8A9A");
        QTest::addRow("toolRowBackground") << "toolRowBackground" << alpha(Qt::black, 0.028) << alpha(Qt::white, 0.045);
        QTest::addRow("accentText") << "accentText" << hex("2A56C7") << hex("8BB0F5");
        QTest::addRow("statusSuccess") << "statusSuccess" << hex("047152") << hex("34D399");
        QTest::addRow("statusWarning") << "statusWarning" << hex("964508") << hex("F0B44C");
        QTest::addRow("statusDanger") << "statusDanger" << hex("B91C1C") << hex("F87A7A");
        QTest::addRow("statusInfo") << "statusInfo" << hex("2A56C7") << hex("8BB0F5");
        QTest::addRow("statusNeutral") << "statusNeutral" << hex("5B6470") << hex("A7B0BC");
    }
    void tokens() {
        QFETCH(QString, token);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        // Maps each row's name to its accessor, which returns a reference to a ThemeColor.
        static const QHash<QString, const ThemeColor& (*)()> byName{
            {"accent", &AppTheme::accent}, {"accentDeep", &AppTheme::accentDeep}, {"accentSoft", &AppTheme::accentSoft},
            {"background", &AppTheme::background}, {"backgroundSecondary", &AppTheme::backgroundSecondary},
            {"surface", &AppTheme::surface}, {"fieldBackground", &AppTheme::fieldBackground},
            {"separator", &AppTheme::separator}, {"muted", &AppTheme::muted}, {"dim", &AppTheme::dim},
            {"toolRowBackground", &AppTheme::toolRowBackground}, {"accentText", &AppTheme::accentText},
            {"statusSuccess", &AppTheme::statusSuccess}, {"statusWarning", &AppTheme::statusWarning},
            {"statusDanger", &AppTheme::statusDanger}, {"statusInfo", &AppTheme::statusInfo},
            {"statusNeutral", &AppTheme::statusNeutral}};
        const ThemeColor& color = byName.value(token)();
        // resolve takes the appearance explicitly, while resolved below uses the one TestUiEnv has
        // set.
        QCOMPARE(color.resolve(ColorScheme::light).rgba(), light.rgba());
        QCOMPARE(color.resolve(ColorScheme::dark).rgba(), dark.rgba());
        // The same token object resolves for whichever appearance is current.
        TestUiEnv env(ColorScheme::light);
        const ThemeColor* first = &byName.value(token)();
        QCOMPARE(first->resolved().rgba(), light.rgba());
        env.setScheme(ColorScheme::dark);
        // The accessor hands back the same object after the switch, so a reference held across a
        // change resolves to the new appearance.
        QCOMPARE(&byName.value(token)(), first);
        QCOMPARE(first->resolved().rgba(), dark.rgba());
    }

    void roleColours_data() {
        QTest::addColumn<VTRole>("role");
        QTest::addColumn<QString>("lightHex");
        QTest::addColumn<QString>("darkHex");
        QTest::addRow("success") << VTRole::success << "047152" << "34D399";
        QTest::addRow("warning") << VTRole::warning << "964508" << "F0B44C";
        QTest::addRow("danger") << VTRole::danger << "B91C1C" << "F87A7A";
        QTest::addRow("info") << VTRole::info << "2A56C7" << "8BB0F5";
        QTest::addRow("neutral") << VTRole::neutral << "5B6470" << "A7B0BC";
    }
    void roleColours() {
        QFETCH(VTRole, role);
        QFETCH(QString, lightHex);
        QFETCH(QString, darkHex);
        // The role colours equal the statusSuccess to statusNeutral values in the tokens table.
        QCOMPARE(roleColor(role).resolve(ColorScheme::light).rgb(), colorFromHex(lightHex).rgb());
        QCOMPARE(roleColor(role).resolve(ColorScheme::dark).rgb(), colorFromHex(darkHex).rgb());
        const QColor lightTint = tint(role, ColorScheme::light);
        QCOMPARE(lightTint.rgb(), colorFromHex(lightHex).rgb());
        // tint keeps the role colour's rgb, with alpha 12% in light and 16% in dark. Rounding
        // alphaF × 100 absorbs the 8-bit alpha step: 31/255 ≈ 0.1216 rounds to 12.
        QCOMPARE(qRound(lightTint.alphaF() * 100), 12);
        const QColor darkTint = tint(role, ColorScheme::dark);
        QCOMPARE(darkTint.rgb(), colorFromHex(darkHex).rgb());
        QCOMPARE(qRound(darkTint.alphaF() * 100), 16);
    }

    // Muted texts reach WCAG AA for body text (4.5:1) on every backdrop they sit on: the window's
    // tinted backdrop, the rail and the footer bar laid over it, the sidebar, cards, fields and
    // rows. The dim version lines sit at the foot of the rail and the sidebar, below the tint.
    void mutedTextsReachAA_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("backdrop");
        // Eight muted rows and three dim rows per appearance, 22 rows in all.
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const char* appearance = scheme == ColorScheme::light ? "light" : "dark";
            for (const char* backdrop : {"window", "tinted window", "rail over the tint", "footer over the tint",
                                         "sidebar", "card", "field", "row"}) {
                QTest::addRow("%s muted on %s", appearance, backdrop) << scheme << QStringLiteral("muted")
                                                                     << QString::fromLatin1(backdrop);
            }
            for (const char* backdrop : {"window", "rail over the window", "sidebar"}) {
                QTest::addRow("%s dim on %s", appearance, backdrop) << scheme << QStringLiteral("dim")
                                                                   << QString::fromLatin1(backdrop);
            }
        }
    }
    void mutedTextsReachAA() {
        QFETCH(ColorScheme, scheme);
        QFETCH(QString, token);
        QFETCH(QString, backdrop);
        // Every token below resolves for this scheme, so both the backdrops and the text are built
        // while it is set.
        TestUiEnv env(scheme);
        const QColor window = AppTheme::background().resolved();
        // The rendered backdrop's pixel closest in luminance to the text stands in for the whole
        // tinted window.
        const QColor tinted = hardestBackdrop(scheme == ColorScheme::dark);
        const QColor surface = AppTheme::surface().resolved();
        // Rail and footer colours are resolved with 0.6 and composited by over onto the tinted or
        // the plain window. This gives the opaque colour the text actually meets. A row is the
        // translucent toolRowBackground over a card's surface.
        const QHash<QString, QColor> backdrops = {
            {QStringLiteral("window"), window},
            {QStringLiteral("tinted window"), tinted},
            {QStringLiteral("rail over the tint"), over(AppTheme::backgroundSecondary().resolved(0.6), tinted)},
            {QStringLiteral("rail over the window"), over(AppTheme::backgroundSecondary().resolved(0.6), window)},
            {QStringLiteral("footer over the tint"), over(AppTheme::surface().resolved(0.6), tinted)},
            {QStringLiteral("sidebar"), AppTheme::backgroundSecondary().resolved()},
            {QStringLiteral("card"), surface},
            {QStringLiteral("field"), AppTheme::fieldBackground().resolved()},
            {QStringLiteral("row"), over(AppTheme::toolRowBackground().resolved(), surface)},
        };
        const QColor text = (token == QLatin1String("muted") ? AppTheme::muted() : AppTheme::dim()).resolved();
        const double ratio = contrastRatio(text, backdrops.value(backdrop));
        // On failure the message gives the text and backdrop hex, the backdrop's name and the
        // ratio to two decimals, so a ratio of 4.2 prints as 4.20:1.
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2 (%3): %4:1")
                                              .arg(text.name(), backdrops.value(backdrop).name(), backdrop)
                                              .arg(ratio, 0, 'f', 2)));
    }

    // The status pills' labels (about 11 px, normal text) reach 4.5:1 on their own tint, wherever
    // a pill sits: a card, a row, the window behind a dashboard page's title row. The sidebar's
    // count badge is the warning colour on the sidebar, its row selected or not.
    void statusTextsReachAA_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addColumn<VTRole>("role");
        QTest::addColumn<QString>("backdrop");
        QTest::addColumn<bool>("onTint");
        const QList<QPair<const char*, VTRole>> roles = {{"success", VTRole::success}, {"warning", VTRole::warning},
                                                         {"danger", VTRole::danger}, {"info", VTRole::info},
                                                         {"neutral", VTRole::neutral}};
        // Five roles on three backdrops, plus two count-badge rows, give 17 rows per appearance
        // and 34 in all.
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            const char* appearance = scheme == ColorScheme::light ? "light" : "dark";
            for (const auto& [name, role] : roles) {
                for (const char* backdrop : {"window", "card", "row"}) {
                    QTest::addRow("%s %s pill on %s", appearance, name, backdrop)
                        << scheme << role << QString::fromLatin1(backdrop) << true;
                }
            }
            for (const char* backdrop : {"sidebar", "selected sidebar row"}) {
                // The badge text is tested directly on the sidebar with no tint beneath it, so
                // onTint is false.
                QTest::addRow("%s count badge on %s", appearance, backdrop)
                    << scheme << VTRole::warning << QString::fromLatin1(backdrop) << false;
            }
        }
    }
    void statusTextsReachAA() {
        QFETCH(ColorScheme, scheme);
        QFETCH(VTRole, role);
        QFETCH(QString, backdrop);
        QFETCH(bool, onTint);
        TestUiEnv env(scheme);
        const bool dark = scheme == ColorScheme::dark;
        const QColor surface = AppTheme::surface().resolved();
        const QColor sidebar = AppTheme::backgroundSecondary().resolved();
        // A selected sidebar row lays the accent over the sidebar colour, resolved with 0.28 in
        // dark and 0.16 in light.
        const QHash<QString, QColor> backdrops = {
            {QStringLiteral("window"), AppTheme::background().resolved()},
            {QStringLiteral("card"), surface},
            {QStringLiteral("row"), over(AppTheme::toolRowBackground().resolved(), surface)},
            {QStringLiteral("sidebar"), sidebar},
            {QStringLiteral("selected sidebar row"), over(AppTheme::accent().resolved(dark ? 0.28 : 0.16), sidebar)},
        };
        const QColor text = roleColor(role).resolved();
        // A pill's text sits on its own tint, which is first composited over the backdrop. Here
        // tint(role) resolves for the scheme TestUiEnv set.
        const QColor behind = onTint ? over(tint(role), backdrops.value(backdrop)) : backdrops.value(backdrop);
        const double ratio = contrastRatio(text, behind);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2 (%3): %4:1")
                                              .arg(text.name(), behind.name(), backdrop)
                                              .arg(ratio, 0, 'f', 2)));
    }

    void versionLabel_data() {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<std::optional<QString>>("build");
        QTest::addColumn<QString>("label");
        // A missing or empty build number reads as 0, and a missing version reads as dev.
        QTest::addRow("both") << std::optional<QString>("1.4.2") << std::optional<QString>("87") << "1.4.2 (87)";
        QTest::addRow("no build") << std::optional<QString>("2.0") << std::optional<QString>() << "2.0 (0)";
        QTest::addRow("empty build") << std::optional<QString>("2.0") << std::optional<QString>("") << "2.0 (0)";
        QTest::addRow("nothing") << std::optional<QString>() << std::optional<QString>() << "dev (0)";
    }
    void versionLabel() {
        QFETCH(std::optional<QString>, version);
        QFETCH(std::optional<QString>, build);
        QFETCH(QString, label);
        QCOMPARE(AppVersionFooter::labelFor(version, build), label);
    }

    void versionLabelOfThisBuild() {
        // The build records the project's version; no build number reads as 0.
        QVERIFY(AppVersionFooter::label().endsWith(QLatin1Char(')')));
        // Not starting with dev shows that the build supplied a version.
        QVERIFY(!AppVersionFooter::label().startsWith(QLatin1String("dev")));
        // label returns the same object on each call, so the two addresses compare equal.
        QCOMPARE(&AppVersionFooter::label(), &AppVersionFooter::label());
    }

    void portalColourScheme_data() {
        QTest::addColumn<std::optional<uint>>("portal");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<ColorScheme>("scheme");
        // Values 1 and 2 are paired with the opposite palette, so the portal's setting must win
        // over the window colour.
        QTest::addRow("prefers dark") << std::optional<uint>(1) << QColor(Qt::white) << ColorScheme::dark;
        QTest::addRow("prefers light") << std::optional<uint>(2) << QColor(Qt::black) << ColorScheme::light;
        // No preference (0), no portal, and the unknown value 7 all fall back to the palette's
        // window colour: light grey gives light and near-black gives dark.
        QTest::addRow("no preference, light palette") << std::optional<uint>(0) << QColor(240, 240, 240) << ColorScheme::light;
        QTest::addRow("no preference, dark palette") << std::optional<uint>(0) << QColor(30, 30, 30) << ColorScheme::dark;
        QTest::addRow("no portal, dark palette") << std::optional<uint>() << QColor(30, 30, 30) << ColorScheme::dark;
        QTest::addRow("unknown value") << std::optional<uint>(7) << QColor(240, 240, 240) << ColorScheme::light;
    }
    void portalColourScheme() {
        QFETCH(std::optional<uint>, portal);
        QFETCH(QColor, window);
        QFETCH(ColorScheme, scheme);
        QPalette palette;
        // Only the Window role is set, since that is the colour these rows vary.
        palette.setColor(QPalette::Window, window);
        QCOMPARE(colorSchemeFrom(portal, palette), scheme);
    }
};

// Creates the application object and runs each private slot as a test. Each _data slot feeds rows
// to the slot of the same name.
QTEST_MAIN(AppThemeTest)
#include "tst_AppTheme.moc"
