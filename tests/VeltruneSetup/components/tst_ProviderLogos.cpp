/*
 * Tests, with Qt Test, how provider identity strings are parsed and encoded, how desktop entries
 * are read, and how installed app icons are found in data folders and drawn as provider logos.
 * DataDir builds a throwaway data folder with an applications subfolder holding desktop entries
 * and one-colour PNG icons. ProviderAppIcons is built on a list of such folders and asked for each
 * provider's image. Logo widgets are built over those icons and drawn with render onto a
 * transparent image so that single pixels can be checked. Tests that draw set up a TestUiEnv
 * first, and pick a colour scheme where appearance matters.
 */
#include "VeltruneSetup/components/BrandVectorMark.h"
#include "platform/DesktopEntry.h"
#include "VeltruneSetup/components/ProviderAppIcons.h"
#include "VeltruneSetup/components/ProviderID.h"
#include "VeltruneSetup/components/ProviderLogoView.h"
#include "VeltruneSetup/components/VTProviderLogo.h"
#include "VeltruneSetup/components/VTRoleColors.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// A data folder with installed applications: desktop entries and their icons.
class DataDir {
public:
    // QTemporaryDir deletes the folder and everything in it when the DataDir goes away. The
    // applications subfolder is made here so that entry() can open files in it without creating
    // folders.
    DataDir() { QDir(m_dir.path()).mkpath(QStringLiteral("applications")); }
    QString path() const { return m_dir.path(); }

    // Writes a minimal application entry with a fixed Exec line; hidden appends Hidden=true, which
    // the desktopEntries rows show makes an entry parse but not count as a visible application. A
    // failed open returns from this helper only and marks the calling test failed.
    void entry(const QString& file, const QString& name, const QString& icon, bool hidden = false) {
        QFile out(m_dir.filePath(QStringLiteral("applications/") + file));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nIcon=%2\nExec=/opt/app/run\n%3")
                      .arg(name, icon, hidden ? QStringLiteral("Hidden=true\n") : QString())
                      .toUtf8());
    }
    // A PNG of one colour; returns its path.
    QString icon(const QString& relative, QColor color, QSize size = QSize(64, 64)) {
        // The relative path may name folders that do not exist yet, such as
        // icons/hicolor/48x48/apps, and mkpath creates them first. The full path is returned so
        // that an entry's Icon key can point straight at the file.
        const QString file = m_dir.filePath(relative);
        QDir().mkpath(QFileInfo(file).path());
        // A single fill means any pixel can be probed, for example (8, 8) of a 16 px pixmap, and
        // still give the one colour.
        QImage image(size, QImage::Format_ARGB32);
        image.fill(color);
        image.save(file);
        return file;
    }
    // Used to imitate an app being uninstalled after its icon was looked up.
    void remove(const QString& relative) { QFile::remove(m_dir.filePath(relative)); }

private:
    QTemporaryDir m_dir;
};

// The widget's own drawing on a transparent canvas.
QImage render(QWidget* widget) {
    // The transparent fill leaves alpha 0 wherever the widget paints nothing, which the corner and
    // letterbox checks rely on. Only DrawChildren is passed, not DrawWindowBackground, so the
    // palette background is not painted.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

} // namespace

class ProviderLogosTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Pins the exact order of allProviderIds, checks that each raw string reads back to the same
    // id, and checks that an id hashes like its raw string.
    void identityTable() {
        const QStringList expected{"cursor", "codex", "claude", "gemini", "opencode", "claude-desktop",
                                   "antigravity-cli", "antigravity-ide", "zcode", "muse-cli"};
        QStringList raw;
        for (ProviderID id : allProviderIds()) {
            raw << rawValue(id);
            QCOMPARE(providerIdFromRawValue(rawValue(id)), std::optional<ProviderID>(id));
            QCOMPARE(qHash(id), qHash(rawValue(id)));
        }
        QCOMPARE(raw, expected);
    }

    // Matching is exact: a change of case, surrounding blanks, an extension prefix, an underscore
    // for the dash and the empty string all give no id.
    void notProviderIds_data() {
        QTest::addColumn<QString>("text");
        QTest::addRow("upper case") << "Codex";
        QTest::addRow("blank around") << " codex";
        QTest::addRow("extension prefix") << "acp:claude";
        QTest::addRow("underscore") << "claude_desktop";
        QTest::addRow("empty") << "";
    }
    void notProviderIds() {
        QFETCH(QString, text);
        QVERIFY(!providerIdFromRawValue(text));
    }

    // Only a JSON string holding an exact raw value decodes. A wrong string, a number and null
    // each throw DecodingError, and encoding gives back the raw string.
    void jsonForm() {
        QCOMPARE(decoding::value<ProviderID>(decoding::parse("\"claude-desktop\"")), ProviderID::claudeDesktop);
        QVERIFY_THROWS_EXCEPTION(DecodingError, decoding::value<ProviderID>(decoding::parse("\"claude_desktop\"")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, decoding::value<ProviderID>(decoding::parse("7")));
        QVERIFY_THROWS_EXCEPTION(DecodingError, decoding::value<ProviderID>(decoding::parse("null")));
        QCOMPARE(encode(ProviderID::museCli), JSONValue(QStringLiteral("muse-cli")));
    }

    // When parsed is false the other columns are left unchecked, because desktopEntries returns
    // once the parse has failed.
    void desktopEntries_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("visible");
        QTest::addRow("plain") << QByteArray("[Desktop Entry]\nType=Application\nName=Cursor\nName[de]=Kursor\nIcon=cursor\n") << true
                               << "Cursor" << "cursor" << true;
        // The Name in the action group that comes first is not taken, and an entry with no Icon
        // key gives an empty icon.
        QTest::addRow("other groups ignored") << QByteArray("[Desktop Action new]\nName=New\n[Desktop Entry]\nType=Application\nName=Real\n")
                                              << true << "Real" << "" << true;
        // Each key is allowed once: an entry that repeats one is not read at all.
        QTest::addRow("repeated key, CRLF") << QByteArray("[Desktop Entry]\r\nName=One\r\nName=Two\r\nType=Application\r\n") << false
                                            << "" << "" << false;
        // A hidden entry is still read, with its name, but is not a visible application.
        QTest::addRow("hidden") << QByteArray("[Desktop Entry]\nType=Application\nName=Gone\nHidden=true\n") << true << "Gone" << ""
                                << false;
        // Only Type=Application counts as visible: a Link entry parses but is not.
        QTest::addRow("link, not an application") << QByteArray("[Desktop Entry]\nType=Link\nName=Site\n") << true << "Site" << ""
                                                  << false;
        QTest::addRow("escapes") << QByteArray("[Desktop Entry]\nType=Application\nName=A\\sB\\\\C\nIcon=x\\ty\n") << true
                                 << "A B\\C" << "x\ty" << true;
        // Keys outside any [Desktop Entry] group, and empty input, give no entry at all.
        QTest::addRow("no group") << QByteArray("Name=Loose\n") << false << "" << "" << false;
        QTest::addRow("empty") << QByteArray() << false << "" << "" << false;
    }
    void desktopEntries() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, parsed);
        QFETCH(QString, name);
        QFETCH(QString, icon);
        QFETCH(bool, visible);
        // parse takes a std::string_view, so the bytes are passed with their length given
        // explicitly.
        const auto entry = DesktopEntry::parse(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        QCOMPARE(entry.has_value(), parsed);
        if (!entry) return;
        QCOMPARE(QString::fromStdString(entry->name), name);
        QCOMPARE(QString::fromStdString(entry->icon), icon);
        QCOMPARE(entry->isVisibleApplication(), visible);
    }

    // Only claude.desktop, named Claude, is installed. Its icon goes to claudeDesktop and never to
    // the claude command-line provider, and providers with no app get nothing.
    void providersWithoutAnAppNeverHaveAnIcon() {
        DataDir data;
        data.entry(QStringLiteral("claude.desktop"), QStringLiteral("Claude"), data.icon(QStringLiteral("c.png"), Qt::red));
        ProviderAppIcons icons({data.path()});
        QVERIFY(!icons.image(ProviderID::claude));
        QVERIFY(!icons.image(ProviderID::gemini));
        QVERIFY(!icons.image(ProviderID::museCli));
        // The Claude desktop app is found by its name.
        QVERIFY(icons.image(ProviderID::claudeDesktop));
    }

    // Misses are not remembered: cursor is absent, then installed, then found on the next call.
    // Hits are remembered: after the entry and the PNG are both deleted, the image is still
    // returned.
    void iconsAreFoundCachedAndMissesRetried() {
        DataDir data;
        ProviderAppIcons icons({data.path()});
        QVERIFY(!icons.image(ProviderID::cursor));
        // Installed later: the next look finds it.
        const QString file = data.icon(QStringLiteral("opt/cursor.png"), Qt::green);
        data.entry(QStringLiteral("cursor.desktop"), QStringLiteral("Cursor"), file);
        const auto icon = icons.image(ProviderID::cursor);
        QVERIFY(icon);
        QCOMPARE(icon->pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::green));
        // Removed: the cached icon stays for the life of the process.
        data.remove(QStringLiteral("applications/cursor.desktop"));
        data.remove(QStringLiteral("opt/cursor.png"));
        QVERIFY(icons.image(ProviderID::cursor));
    }

    // The entry's file name has nothing to do with the provider, so zcode is matched by
    // Name=ZCode. Its Icon is a theme name that resolves under icons/hicolor/48x48/apps in the
    // same data folder. OpenCode's icon name resolves to nothing, so it gets no image.
    void themeIconsAndNameMatches() {
        DataDir data;
        data.icon(QStringLiteral("icons/hicolor/48x48/apps/veltrune-test-zcode.png"), Qt::blue);
        data.entry(QStringLiteral("dev.example.editor.desktop"), QStringLiteral("ZCode"), QStringLiteral("veltrune-test-zcode"));
        data.entry(QStringLiteral("opencode.desktop"), QStringLiteral("OpenCode"), QStringLiteral("veltrune-test-missing"));
        ProviderAppIcons icons({data.path()});
        const auto zcode = icons.image(ProviderID::zcode);
        QVERIFY(zcode);
        QCOMPARE(zcode->pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::blue));
        // An app whose icon cannot be found shows its mark.
        QVERIFY(!icons.image(ProviderID::opencode));
        // An app installed later under an entry name of its own is found on the next look.
        QVERIFY(!icons.image(ProviderID::cursor));
        // A second lookup for cursor, after this entry is added, succeeds even though the first
        // returned nothing.
        data.entry(QStringLiteral("com.example.Editor.desktop"), QStringLiteral("Cursor"), data.icon(QStringLiteral("e.png"), Qt::cyan));
        QVERIFY(icons.image(ProviderID::cursor));
    }

    // The user folder is listed before the system folder, so its yellow chatgpt.desktop wins over
    // the red one of the same file name. A hidden entry with that file name in the first folder
    // hides the system one, and codex then gets no image.
    void userEntriesComeFirstAndHiddenOnesHide() {
        DataDir user;
        DataDir system;
        system.entry(QStringLiteral("chatgpt.desktop"), QStringLiteral("ChatGPT"), system.icon(QStringLiteral("s.png"), Qt::red));
        user.entry(QStringLiteral("chatgpt.desktop"), QStringLiteral("ChatGPT"), user.icon(QStringLiteral("u.png"), Qt::yellow));
        ProviderAppIcons icons({user.path(), system.path()});
        QCOMPARE(icons.image(ProviderID::codex)->pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::yellow));
        DataDir hiding;
        hiding.entry(QStringLiteral("chatgpt.desktop"), QStringLiteral("ChatGPT"), QString(), true);
        ProviderAppIcons hidden({hiding.path(), system.path()});
        QVERIFY(!hidden.image(ProviderID::codex));
    }

    // The CLI has no entry of its own: with only antigravity.desktop installed it shows the same
    // magenta icon as the IDE, and with no entry neither has one.
    void antigravityCliBorrowsTheIdesIcon() {
        DataDir data;
        data.entry(QStringLiteral("antigravity.desktop"), QStringLiteral("Antigravity"), data.icon(QStringLiteral("a.png"), Qt::magenta));
        ProviderAppIcons icons({data.path()});
        QVERIFY(icons.image(ProviderID::antigravityIde));
        QVERIFY(icons.image(ProviderID::antigravityCli));
        QCOMPARE(icons.image(ProviderID::antigravityCli)->pixmap(16).toImage().pixelColor(8, 8), QColor(Qt::magenta));
        DataDir none;
        ProviderAppIcons nothing({none.path()});
        QVERIFY(!nothing.image(ProviderID::antigravityCli));
    }

    // With an app icon the corner radius is 28 * 0.22 = 6.16; with a drawn mark it is 28 * 0.27 =
    // 7.56. The logo reports itself as invisible to accessibility. The icon fills the centre (14,
    // 14), while the mark's background shows at (2, 14) on the left edge.
    void logoChoosesIconOrMark() {
        TestUiEnv env;
        DataDir data;
        data.entry(QStringLiteral("claude-desktop.desktop"), QStringLiteral("Claude"), data.icon(QStringLiteral("c.png"), Qt::green));
        ProviderAppIcons icons({data.path()});
        ProviderLogoView desktop(ProviderID::claudeDesktop, 28, icons);
        ProviderLogoView cli(ProviderID::claude, 28, icons);
        QVERIFY(desktop.showsAppIcon());
        QCOMPARE(desktop.cornerRadius(), 28 * 0.22);
        QVERIFY(!cli.showsAppIcon());
        QCOMPARE(cli.cornerRadius(), 28 * 0.27);
        QVERIFY(QAccessible::queryAccessibleInterface(&desktop)->state().invisible);
        QCOMPARE(render(&desktop).pixelColor(14, 14), QColor(Qt::green));
        QCOMPARE(render(&cli).pixelColor(2, 14), BrandVectorMark::background(BrandVectorMark::Mark::claude));
        // Without the app both show the same mark.
        DataDir empty;
        // With no app installed, claude and claudeDesktop must render pixel for pixel alike.
        ProviderAppIcons none({empty.path()});
        ProviderLogoView a(ProviderID::claude, 28, none);
        ProviderLogoView b(ProviderID::claudeDesktop, 28, none);
        QCOMPARE(render(&a), render(&b));
    }

    // The 64 by 32 icon fitted to the full 40 px width is 20 px tall and, if centred, spans rows
    // 10 to 30, so the centre is red while y 4 and y 36 fall in the empty bands.
    void wideIconsAreFittedInsideTheSquare() {
        TestUiEnv env;
        DataDir data;
        data.entry(QStringLiteral("zcode.desktop"), QStringLiteral("ZCode"),
                   data.icon(QStringLiteral("wide.png"), Qt::red, QSize(64, 32)));
        ProviderAppIcons icons({data.path()});
        ProviderLogoView logo(ProviderID::zcode, 40, icons);
        const QImage image = render(&logo);
        QCOMPARE(image.pixelColor(20, 20), QColor(Qt::red));
        // Letterboxed: nothing above and below the 2:1 icon.
        QCOMPARE(image.pixelColor(20, 4).alpha(), 0);
        QCOMPARE(image.pixelColor(20, 36).alpha(), 0);
    }

    // One row per provider and size, named like "codex 28". The id is stored as an int column and
    // cast back in the test.
    void marksDrawTheirOwnColours_data() {
        QTest::addColumn<int>("id");
        QTest::addColumn<qreal>("size");
        for (ProviderID id : allProviderIds()) {
            for (qreal size : {28.0, 44.0}) {
                QTest::addRow("%s %d", qPrintable(rawValue(id)), int(size)) << int(id) << size;
            }
        }
    }
    // An empty icon folder forces every provider onto its drawn mark. Index 0 of images holds the
    // light rendering and index 1 the dark one.
    void marksDrawTheirOwnColours() {
        QFETCH(int, id);
        QFETCH(qreal, size);
        DataDir empty;
        ProviderAppIcons none({empty.path()});
        const auto mark = BrandVectorMark::markFor(ProviderID(id));
        const QColor background = BrandVectorMark::background(mark);
        QImage images[2];
        for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            TestUiEnv env(scheme);
            ProviderLogoView logo(ProviderID(id), size, none);
            // Each TestUiEnv lives only for one pass of the loop, so each logo is built and drawn
            // under a single scheme.
            images[scheme == ColorScheme::dark] = render(&logo);
        }
        const QImage& image = images[0];
        QCOMPARE(image.size(), QSize(int(size), int(size)));
        // The background shows near the corner, inside the rounded cut.
        const int probe = int(size * 0.15);
        QVERIFY2(nearColor(image.pixelColor(probe, probe), background, 2), qPrintable(image.pixelColor(probe, probe).name()));
        // The very corner is cut away.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // Something is drawn over the background.
        int drawn = 0;
        // Counts the fully opaque pixels that differ from the background by more than the
        // tolerance of 24. There must be more of them than the side length, for example more than
        // 28 at 28 px.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y).alpha() == 255 && !nearColor(image.pixelColor(x, y), background, 24)) ++drawn;
        QVERIFY2(drawn > int(size), qPrintable(QString::number(drawn)));
        // The same in both appearances.
        QCOMPARE(images[1], images[0]);
    }

    // With 0 rays the path is empty. Twelve rays give 24 elements, two per ray, and element 1, the
    // end of the first ray, is the right edge's midpoint (100, 50) of the 100 px square.
    void shapes() {
        const QRectF square(0, 0, 100, 100);
        QVERIFY(BrandVectorMark::starburstRays(square, 0).isEmpty());
        const QPainterPath rays = BrandVectorMark::starburstRays(square, 12);
        QCOMPARE(rays.elementCount(), 24);
        QCOMPARE(QPointF(rays.elementAt(1)), QPointF(100, 50));
        // The sparkle's first point and its top bound are 6 px in from the edge, and its bottom
        // bound is at 94, so it spans 88 of the 100 px.
        const QPainterPath sparkle = BrandVectorMark::sparklePath(square);
        QCOMPARE(QPointF(sparkle.elementAt(0)), QPointF(50, 6));
        QVERIFY(sparkle.contains(QPointF(50, 50)));
        QVERIFY(sparkle.contains(QPointF(50, 10)));
        QVERIFY(sparkle.contains(QPointF(90, 50)));
        // Concave sides: the diagonal well outside the waists is empty.
        QVERIFY(!sparkle.contains(QPointF(30, 30)));
        QVERIFY(!sparkle.contains(QPointF(70, 70)));
        const QRectF bounds = sparkle.boundingRect();
        QVERIFY(std::abs(bounds.top() - 6) < 0.01 && std::abs(bounds.bottom() - 94) < 0.01);
        // The loop starts at centre plus 34 on x, (84, 50), and its left bound is 50 - 34 = 16, so
        // its half width is 34.
        const QPainterPath loop = BrandVectorMark::metaLoopPath(square);
        QCOMPARE(QPointF(loop.elementAt(0)), QPointF(50 + 34, 50));
        // The last of the 72 points is the start again, so closing adds nothing.
        QCOMPARE(loop.elementCount(), 1 + 72);
        QVERIFY(std::abs(loop.boundingRect().left() - (50 - 34)) < 0.01);
        // Taller lobes than the plain curve's (whose half height is a / (2 √2)).
        QVERIFY(loop.boundingRect().height() / 2 > 34 / (2 * std::sqrt(2.0)) * 1.2);
    }

    // Raw ids are known. The lowercase prefixes acp: and ext: mark an extension, even with nothing
    // after them. Anything else, including upper-case prefixes and wrong case, is unknown.
    void choiceOrder_data() {
        QTest::addColumn<QString>("providerId");
        QTest::addColumn<int>("kind");
        const int known = int(VTProviderLogo::Kind::known);
        const int extension = int(VTProviderLogo::Kind::extension);
        const int unknown = int(VTProviderLogo::Kind::unknown);
        QTest::addRow("codex") << "codex" << known;
        QTest::addRow("claude-desktop") << "claude-desktop" << known;
        QTest::addRow("acp:") << "acp:my-agent" << extension;
        QTest::addRow("ext:") << "ext:tool" << extension;
        QTest::addRow("bare acp: prefix") << "acp:" << extension;
        QTest::addRow("upper-case prefix") << "ACP:my-agent" << unknown;
        QTest::addRow("no colon") << "acp-my-agent" << unknown;
        QTest::addRow("unknown") << "windsurf" << unknown;
        QTest::addRow("case") << "Codex" << unknown;
    }
    // Only a known id gets a logoView. The other kinds draw a named symbol, and every kind is
    // hidden from accessibility.
    void choiceOrder() {
        QFETCH(QString, providerId);
        QFETCH(int, kind);
        TestUiEnv env;
        DataDir empty;
        ProviderAppIcons none({empty.path()});
        VTProviderLogo logo(providerId, 28, none);
        QCOMPARE(int(logo.kind()), kind);
        QCOMPARE(logo.logoView() != nullptr, kind == int(VTProviderLogo::Kind::known));
        QVERIFY(QAccessible::queryAccessibleInterface(&logo)->state().invisible);
        if (kind == int(VTProviderLogo::Kind::extension)) {
            QCOMPARE(logo.symbol(), QStringLiteral("puzzlepiece.extension"));
            // The extension tile colour is checked in extensionTintIsStrongerInDark; here only the
            // unknown kind's tile is checked.
            QCOMPARE(logo.symbolColor(), AppTheme::accentText().resolved());
        } else if (kind == int(VTProviderLogo::Kind::unknown)) {
            QCOMPARE(logo.symbol(), QStringLiteral("arrow.up.circle"));
            QCOMPARE(logo.symbolColor(), AppTheme::statusNeutral().resolved());
            QCOMPARE(logo.tileColor(), AppTheme::toolRowBackground().resolved());
        }
    }

    // Each TestUiEnv sits in its own block, so the light one is gone before the dark one is made.
    void extensionTintIsStrongerInDark() {
        DataDir empty;
        ProviderAppIcons none({empty.path()});
        QColor light;
        QColor dark;
        {
            TestUiEnv env(ColorScheme::light);
            light = VTProviderLogo(QStringLiteral("acp:x"), 28, none).tileColor();
        }
        {
            TestUiEnv env(ColorScheme::dark);
            dark = VTProviderLogo(QStringLiteral("acp:x"), 28, none).tileColor();
        }
        // The alpha is rounded to hundredths: 0.12 in light and 0.16 in dark, and each colour
        // equals the info role's tint for that scheme.
        QCOMPARE(qRound(light.alphaF() * 100), 12);
        QCOMPARE(qRound(dark.alphaF() * 100), 16);
        QCOMPARE(light, tint(VTRole::info, ColorScheme::light));
        QCOMPARE(dark, tint(VTRole::info, ColorScheme::dark));
    }

    void snapshots_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addRow("light") << ColorScheme::light;
        QTest::addRow("dark") << ColorScheme::dark;
    }
    // Builds a grid with one column per provider at 20, 28, 44 and 64 px, plus a last column
    // holding an extension, an unknown id and an ext: logo at 44 px.
    void snapshots() {
        QFETCH(ColorScheme, scheme);
        TestUiEnv env(scheme);
        DataDir empty;
        ProviderAppIcons none({empty.path()});
        auto* grid = new QWidget;
        auto* layout = new QGridLayout(grid);
        layout->setSpacing(12);
        int column = 0;
        for (ProviderID id : allProviderIds()) {
            int row = 0;
            for (qreal size : {20.0, 28.0, 44.0, 64.0}) {
                layout->addWidget(new VTProviderLogo(rawValue(id), size, none), row++, column, Qt::AlignCenter);
            }
            ++column;
        }
        layout->addWidget(new VTProviderLogo(QStringLiteral("acp:agent"), 28, none), 0, column, Qt::AlignCenter);
        layout->addWidget(new VTProviderLogo(QStringLiteral("something-new"), 28, none), 1, column, Qt::AlignCenter);
        layout->addWidget(new VTProviderLogo(QStringLiteral("ext:tool"), 44, none), 2, column, Qt::AlignCenter);
        Stage stage(grid);
        stage.show();
        // The file name ends in light or dark after the scheme. The test checks only that the file
        // was written, not its pixels.
        const QString path = saveSnapshot(&stage, QStringLiteral("VTProviderLogo-%1").arg(scheme == ColorScheme::dark ? "dark" : "light"));
        QVERIFY(QFile::exists(path));
    }
};

// QTEST_MAIN supplies main(), and the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp file.
QTEST_MAIN(ProviderLogosTest)
#include "tst_ProviderLogos.moc"
