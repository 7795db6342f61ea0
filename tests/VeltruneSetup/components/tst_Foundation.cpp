/*
 * Qt Test cases for the shared building blocks: text styles scaled from the application font,
 * line-limited text, theme colours resolved at paint time, button styles and states, the
 * appear/disappear hooks of ViewLifecycle, the continuous rounded-rectangle path, the
 * accessibility helpers, the backdrop, the brand mark and animation durations. Most slots build a
 * TestUiEnv, optionally with a colour scheme, before making widgets. Painted results are checked
 * by sampling pixels with pixelAt or grab() and comparing with nearColor at a tolerance chosen per
 * test. The lifecycle and geometry tests use plain widgets or paths and need no environment.
 */
#include "VeltruneSetup/components/AtmosphereBackground.h"
#include "VeltruneSetup/components/BrandMark.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTPaint.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// A component that records its lifecycle calls and whether its own destructor had begun.
class LifecycleProbe : public QWidget {
    Q_OBJECT
public:
    // The flag lives in a shared_ptr that both callbacks copy, so they can still read it while the
    // widget is being torn down.
    explicit LifecycleProbe(QStringList* log) : m_destroying(std::make_shared<bool>(false)) {
        auto destroying = m_destroying;
        // The lifecycle helper is attached to this widget; the test keeps no pointer to it and
        // observes it only through the log.
        new ViewLifecycle(
            this,
            [log, destroying] {
                // Logs which kind of call arrived and whether the probe's destructor had already
                // started, so a late call shows up as its own entry.
                log->append(*destroying ? QStringLiteral("appear after destruction")
                                        : QStringLiteral("appear"));
            },
            [log, destroying] {
                log->append(*destroying ? QStringLiteral("disappear after destruction")
                                        : QStringLiteral("disappear"));
            });
    }
    // This body runs before the QWidget base destructor, so any callback made during base-class
    // teardown sees the flag set to true.
    ~LifecycleProbe() override { *m_destroying = true; }

private:
    // Shared between the widget and both lambdas; the lambdas' copies keep the bool alive even
    // once this member is gone.
    std::shared_ptr<bool> m_destroying;
};

} // namespace

class FoundationTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Body text follows the application font size and largeTitle is twice it (10 gives 20, 13
    // gives 26); with a base of 13, footnote is 10. Headline and an explicit semibold weight both
    // map to QFont::DemiBold.
    void textStylesFollowTheApplicationFont() {
        const QFont saved = QApplication::font();
        QFont base = saved;
        base.setPointSizeF(10);
        QApplication::setFont(base);
        QCOMPARE(vtFont(TextStyle::body).pointSizeF(), 10.0);
        QCOMPARE(vtFont(TextStyle::largeTitle).pointSizeF(), 20.0);
        base.setPointSizeF(13);
        QApplication::setFont(base);
        QCOMPARE(vtFont(TextStyle::body).pointSizeF(), 13.0);
        QCOMPARE(vtFont(TextStyle::largeTitle).pointSizeF(), 26.0);
        QCOMPARE(vtFont(TextStyle::footnote).pointSizeF(), 10.0);
        QCOMPARE(vtFont(TextStyle::headline).weight(), QFont::DemiBold);
        QCOMPARE(vtFont(TextStyle::body, FontWeight::semibold).weight(), QFont::DemiBold);
        // The application-wide font is put back so later slots in the same process start from the
        // original font.
        QApplication::setFont(saved);
    }

    // Twenty words, laid out four to a line: no wrapping gives one truncated line, a limit of two
    // gives two truncated lines, and no limit gives all 20 / 4 = 5 lines.
    void textLineLimits_data() {
        QTest::addColumn<int>("maxLines");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("truncated");
        QTest::addRow("one line, no wrapping") << 0 << false << 1 << true;
        QTest::addRow("two lines at most") << 2 << true << 2 << true;
        QTest::addRow("no limit") << 0 << true << 5 << false;
    }
    void textLineLimits() {
        QFETCH(int, maxLines);
        QFETCH(bool, wrap);
        QFETCH(int, lines);
        QFETCH(bool, truncated);
        TestUiEnv env;
        const QString word = QStringLiteral("Word");
        VTText text(QStringList(20, word).join(QLatin1Char(' ')));
        text.setWrap(wrap);
        text.setMaxLines(maxLines);
        // The width fits exactly four words, with 4 points of slack against rounding, which fixes
        // the number of words on each line.
        const int width = int(
            QFontMetricsF(text.font()).horizontalAdvance(QStringList(4, word).join(QLatin1Char(' '))) + 4);
        text.resize(width, text.heightForWidth(width));
        const QStringList laidOut = text.linesForWidth(width);
        QCOMPARE(laidOut.size(), lines);
        QCOMPARE(text.isTruncated(), truncated);
        if (truncated)
            QVERIFY(laidOut.last().endsWith(QChar(0x2026)));
        // The height covers only the lines shown, line count times the font's line height rounded
        // up, not the full text.
        QCOMPARE(text.heightForWidth(width), int(std::ceil(QFontMetricsF(text.font()).height() * lines)));
        // The whole text is still spoken.
        QCOMPARE(text.accessibleName(), text.text());
    }

    // The colour token is resolved each time the text paints, so switching the scheme changes the
    // drawn colour without calling setColor again.
    void textColourResolvesWhilePainting() {
        TestUiEnv env(ColorScheme::light);
        auto* text = new VTText(QStringLiteral("\u2588\u2588\u2588\u2588"));
        text->setColor(AppTheme::statusDanger());
        Stage stage(text, 0);
        stage.show();
        // Scans a fresh grab for any pixel within 2 of the colour; grab() paints again, so each
        // call reflects the current scheme.
        auto drawsIn = [&](const QColor& colour) {
            const QImage image = text->grab().toImage();
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (nearColor(image.pixelColor(x, y), colour, 2))
                        return true;
            return false;
        };
        QVERIFY(drawsIn(AppTheme::statusDanger().resolve(ColorScheme::light)));
        // The dark value must not appear while the scheme is light, so the test cannot pass by
        // both colours being drawn.
        QVERIFY(!drawsIn(AppTheme::statusDanger().resolve(ColorScheme::dark)));
        env.setScheme(ColorScheme::dark);
        QVERIFY(drawsIn(AppTheme::statusDanger().resolve(ColorScheme::dark)));
    }

    void buttonStylesAndSizes_data() {
        QTest::addColumn<VTButton::Style>("style");
        QTest::addColumn<VTButton::ControlSize>("size");
        QTest::addColumn<int>("height");
        // Control sizes give fixed heights of 22, 28 and 36 points.
        QTest::addRow("bordered small") << VTButton::Style::bordered << VTButton::ControlSize::small << 22;
        QTest::addRow("bordered regular")
            << VTButton::Style::bordered << VTButton::ControlSize::regular << 28;
        QTest::addRow("prominent large")
            << VTButton::Style::borderedProminent << VTButton::ControlSize::large << 36;
    }
    void buttonStylesAndSizes() {
        QFETCH(VTButton::Style, style);
        QFETCH(VTButton::ControlSize, size);
        QFETCH(int, height);
        TestUiEnv env;
        VTButton button(QStringLiteral("Try again"), style, size);
        QCOMPARE(button.sizeHint().height(), height);
        // The width is greater than the advance of "Try" alone, so the label's text goes into the
        // size hint.
        QVERIFY(button.sizeHint().width() >
                QFontMetricsF(button.font()).horizontalAdvance(QStringLiteral("Try")));
        QCOMPARE(button.accessibleName(), QStringLiteral("Try again"));
        QSignalSpy clicked(&button, &QAbstractButton::clicked);
        button.resize(button.sizeHint());
        button.show();
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
        button.setEnabled(false);
        // A disabled button gets the click but emits nothing, so the count stays at 1.
        QTest::mouseClick(&button, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    void prominentButtonFillsWithTheAccent() {
        TestUiEnv env;
        auto* button = new VTButton(QStringLiteral("Go"), VTButton::Style::borderedProminent,
                                    VTButton::ControlSize::large);
        button->setFixedSize(120, 36);
        Stage stage(button, 0);
        stage.show();
        // (6, 18) is near the left edge at mid-height of the 120 × 36 button, inside the fill and
        // clear of the label.
        QVERIFY(nearColor(pixelAt(button, QPoint(6, 18)), AppTheme::accent().resolved(), 4));
        // A link draws no background.
        button->setButtonStyle(VTButton::Style::link);
        // Sampled on the stage near the right edge: once the style is link, no fill is drawn there
        // and the stage background shows.
        QVERIFY(nearColor(pixelAt(&stage, QPoint(118, 18)), AppTheme::background().resolved(), 2));
    }

    // While busy the label gives way to a VTSpinner child; the size hint stays the same so the
    // layout does not shift, and the spoken name keeps the title.
    void busyButtonShowsASpinnerInPlaceOfItsLabel() {
        TestUiEnv env;
        VTButton button(QStringLiteral("Share this Mac again"), VTButton::Style::borderedProminent);
        const QSize idle = button.sizeHint();
        button.setBusy(true);
        auto* spinner = button.findChild<VTSpinner*>();
        QVERIFY(spinner);
        QVERIFY(!spinner->isHidden());
        QCOMPARE(button.sizeHint(), idle);
        QCOMPARE(button.accessibleName(), QStringLiteral("Share this Mac again"));
        button.setBusy(false);
        // Turning busy off hides the spinner rather than removing it.
        QVERIFY(spinner->isHidden());
    }

    // A spoken label replaces the accessible name; an empty one goes back to the title.
    void spokenLabelOverridesTheTitle() {
        TestUiEnv env;
        VTButton button(QStringLiteral("Details"), VTButton::Style::link);
        button.setSpokenLabel(QStringLiteral("Show error details"));
        QCOMPARE(button.accessibleName(), QStringLiteral("Show error details"));
        button.setSpokenLabel({});
        QCOMPARE(button.accessibleName(), QStringLiteral("Details"));
    }

    // Appear and disappear alternate with real visibility changes: nothing before the window is
    // first shown, and hiding either the child itself or its window counts as a disappearance.
    void lifecycleAlternatesAppearAndDisappear() {
        QWidget window;
        auto* child = new QWidget(&window);
        int appeared = 0;
        int disappeared = 0;
        new ViewLifecycle(
            child, [&] { ++appeared; }, [&] { ++disappeared; });
        QCOMPARE(appeared, 0);
        window.show();
        QCOMPARE(appeared, 1);
        child->hide();
        QCOMPARE(disappeared, 1);
        child->show();
        QCOMPARE(appeared, 2);
        window.hide();
        QCOMPARE(disappeared, 2);
        window.show();
        QCOMPARE(appeared, 3);
    }

    void lifecycleCallsNothingOnceTheViewIsBeingDestroyed_data() {
        QTest::addColumn<bool>("window");
        QTest::addRow("a shown window") << true;
        QTest::addRow("a shown child") << false;
    }
    // Whether the probe is a top-level window or a child of a shown parent, deleting it adds
    // nothing to the log, even though destroying a shown widget hides it.
    void lifecycleCallsNothingOnceTheViewIsBeingDestroyed() {
        QFETCH(bool, window);
        QStringList log;
        QWidget parent;
        auto* probe = new LifecycleProbe(&log);
        if (!window)
            probe->setParent(&parent);
        (window ? static_cast<QWidget*>(probe) : &parent)->show();
        QCOMPARE(log, QStringList{QStringLiteral("appear")});
        delete probe;
        QCOMPARE(log, QStringList{QStringLiteral("appear")});
    }

    // The continuous-corner path stays inside its rectangle (0.01 of float slack allowed), leaves
    // the very corner empty and reaches the middle of each edge.
    void continuousCornersStayInsideTheirRectangle() {
        const QRectF rect(10, 20, 100, 60);
        const QPainterPath path = continuousRoundedRect(rect, 14);
        QVERIFY(rect.adjusted(-0.01, -0.01, 0.01, 0.01).contains(path.boundingRect()));
        QVERIFY(path.contains(rect.center()));
        // The corner is cut: its very tip lies outside, a point on the edge's middle inside.
        QVERIFY(!path.contains(rect.topLeft() + QPointF(1, 1)));
        QVERIFY(path.contains(QPointF(rect.center().x(), rect.top() + 0.5)));
        // A radius too large for a small rectangle still gives a closed shape inside it.
        const QPainterPath small = continuousRoundedRect(QRectF(0, 0, 10, 10), 40);
        QVERIFY(QRectF(-0.01, -0.01, 10.02, 10.02).contains(small.boundingRect()));
        QVERIFY(small.contains(QPointF(5, 5)));
    }

    // Spinner, backdrop and brand mark report the invisible state and expose no children, so
    // assistive technology skips them.
    void decorationIsHiddenFromAssistiveTechnology() {
        TestUiEnv env;
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* spinner = new VTSpinner;
        auto* backdrop = new AtmosphereBackground;
        auto* brand = new BrandMark;
        layout->addWidget(spinner);
        layout->addWidget(backdrop);
        layout->addWidget(brand);
        for (QWidget* decoration : {static_cast<QWidget*>(spinner), static_cast<QWidget*>(backdrop),
                                    static_cast<QWidget*>(brand)}) {
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(decoration);
            QVERIFY(iface);
            QVERIFY(iface->state().invisible);
            QCOMPARE(iface->childCount(), 0);
            QVERIFY(isHiddenFromAccessibility(decoration));
        }
    }

    // makeAccessibilityElement turns the widget into one static-text element: its children are
    // hidden and only its own role and name are exposed.
    void compositeElementIgnoresItsChildren() {
        QWidget composite;
        auto* inner = new QWidget(&composite);
        makeAccessibilityElement(&composite, QAccessible::StaticText);
        composite.setAccessibleName(QStringLiteral("Ready, as of 09:41"));
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&composite);
        QCOMPARE(iface->childCount(), 0);
        QCOMPARE(iface->role(), QAccessible::StaticText);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Ready, as of 09:41"));
        QVERIFY(isHiddenFromAccessibility(inner));
        QVERIFY(!isHiddenFromAccessibility(&composite));
    }

    void atmosphereLetsClicksThroughAndPaintsTheBackground_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addRow("light") << ColorScheme::light;
        QTest::addRow("dark") << ColorScheme::dark;
    }
    // The backdrop lets mouse events pass through and paints the background token, with an accent
    // glow in both schemes.
    void atmosphereLetsClicksThroughAndPaintsTheBackground() {
        QFETCH(ColorScheme, scheme);
        TestUiEnv env(scheme);
        AtmosphereBackground backdrop;
        backdrop.resize(900, 700);
        backdrop.show();
        QVERIFY(backdrop.testAttribute(Qt::WA_TransparentForMouseEvents));
        // Far from both glows the backdrop is the background token itself.
        QVERIFY(nearColor(pixelAt(&backdrop, QPoint(899, 699)), AppTheme::background().resolve(scheme), 2));
        // The first glow, centred 180 left and 160 above the middle, tints the background with the accent.
        const QColor glow = pixelAt(&backdrop, QPoint(450 - 180, 350 - 160));
        QVERIFY(!nearColor(glow, AppTheme::background().resolve(scheme), 2));
        const QColor accent = AppTheme::accent().resolve(scheme);
        const QColor base = AppTheme::background().resolve(scheme);
        // The glow's red channel is closer to the accent than the plain background's is, which
        // shows the glow is tinted toward the accent.
        QVERIFY(std::abs(glow.red() - accent.red()) < std::abs(base.red() - accent.red()));
    }

    // With no app icon in the test environment, the 44 × 44 mark draws a gradient tile that runs
    // from accent at the top-left to accentDeep at the bottom-right, with a white glyph in the
    // middle.
    void brandMarkFallsBackToTheGradientTile() {
        TestUiEnv env;
        auto* brand = new BrandMark;
        QVERIFY(!brand->showsAppIcon());
        QCOMPARE(brand->size(), QSize(44, 44));
        Stage stage(brand, 0);
        stage.show();
        // The inner tile's top-left is the accent, its bottom-right the deeper accent.
        QVERIFY(nearColor(pixelAt(brand, QPoint(9, 9)), AppTheme::accent().resolved(), 12));
        QVERIFY(nearColor(pixelAt(brand, QPoint(35, 35)), AppTheme::accentDeep().resolved(), 12));
        // The glyph is drawn in white in the middle.
        bool white = false;
        const QImage image = brand->grab().toImage();
        // Searches the central 16 × 16 square, (14, 14) up to (29, 29), stopping at the first
        // near-white pixel.
        for (int y = 14; y < 30 && !white; ++y)
            for (int x = 14; x < 30 && !white; ++x)
                white = nearColor(image.pixelColor(x, y), Qt::white, 20);
        QVERIFY(white);
    }

    // Animations are off in the test environment, so any duration gives 0 ms; once enabled, 0.28 s
    // becomes 280 ms, and a negative duration still gives 0.
    void animationsHonourTheEnvironment() {
        TestUiEnv env;
        QCOMPARE(env.env().animationMs(0.28), 0);
        env.env().setAnimationsEnabled(true);
        QCOMPARE(env.env().animationMs(0.28), 280);
        QCOMPARE(env.env().animationMs(-1), 0);
    }
};

// Generates main(), which creates the application object and runs every private slot.
QTEST_MAIN(FoundationTest)
#include "tst_Foundation.moc"
