// Pictures of every component in both appearances, written to <build>/snapshots/ for review.
// Nothing is compared pixel by pixel; each test checks only that its picture was written.
#include "VeltruneSetup/components/AtmosphereBackground.h"
#include "VeltruneSetup/components/BrandMark.h"
#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTPage.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTStatusDot.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/VTCodeField.h"
#include "VeltruneSetup/components/VTConnectionBanner.h"
#include "VeltruneSetup/components/VTCopyButton.h"
#include "VeltruneSetup/components/VTCountdown.h"
#include "VeltruneSetup/components/VTEmptyState.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTQRCode.h"
#include "VeltruneSetup/components/VTSkeleton.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QApplication>
#include <QLayout>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Gives the suffix for snapshot file names. Any scheme other than dark yields "light", so the two
// rows of the test data give two different names.
QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// Puts the content on a Stage and shows it. It then runs pending events so layout and painting
// finish before the grab, and saves the picture as name-scheme, for example "VTButton-dark". A
// missing file records a failure. QVERIFY inside this void helper returns only from the helper,
// but the failure still counts against the calling test.
void snap(QWidget* content, const QString& name, ColorScheme scheme, QSize size = {}) {
    Stage stage(content, 16, size);
    stage.show();
    QApplication::processEvents();
    const QString path = saveSnapshot(&stage, name + QLatin1Char('-') + schemeName(scheme));
    QVERIFY(QFile::exists(path));
}

// Lays the widgets out in a row with no margins, each centred vertically. The stretch after them
// keeps the widgets packed at their natural widths on the left instead of spread across the stage.
// The returned box becomes the parent of every widget passed in.
QWidget* hbox(std::initializer_list<QWidget*> widgets, int spacing = 12) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets) layout->addWidget(w, 0, Qt::AlignVCenter);
    layout->addStretch(1);
    return box;
}

// Stacks the widgets in a column with no margins and no trailing stretch. Each child therefore
// takes the full width of the box.
QWidget* vbox(std::initializer_list<QWidget*> widgets, int spacing = 12) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* w : widgets) layout->addWidget(w);
    return box;
}

} // namespace

// Every slot runs once for each row of initTestCase_data, so each component is pictured in light
// and then in dark. init builds a new TestUiEnv for that row before the slot body runs, and
// cleanup destroys it afterwards, so no environment state carries from one picture to the next.
class ComponentSnapshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The scheme is a global data column, so it is fetched here as well as in each slot. The
    // environment exists before any widget of the test is constructed.
    void init() { QFETCH_GLOBAL(ColorScheme, scheme); m_env = std::make_unique<TestUiEnv>(scheme); }
    void cleanup() { m_env.reset(); }

    // Two global rows: every slot below runs in light and again in dark.
    void initTestCase_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addRow("light") << ColorScheme::light;
        QTest::addRow("dark") << ColorScheme::dark;
    }

    // BrandMark is a child of the backdrop placed at (24, 24) by hand, not through a layout, so it
    // sits over the backdrop's painting. With no size passed to snap, the 720×480 minimum sets the
    // picture's size.
    void brandAndBackdrop() {
        QFETCH_GLOBAL(ColorScheme, scheme);
        auto* backdrop = new AtmosphereBackground;
        backdrop->setMinimumSize(720, 480);
        auto* brand = new BrandMark(backdrop);
        brand->move(24, 24);
        snap(backdrop, QStringLiteral("AtmosphereBackground+BrandMark"), scheme);
    }

    // Three rows: prominent buttons (large, regular and busy), bordered ones (small, default, with
    // a symbol, and disabled), then link and plain. The busy and disabled states are set before
    // the snap so they appear in the picture.
    void buttons() {
        QFETCH_GLOBAL(ColorScheme, scheme);
        auto* prominent = new VTButton(QStringLiteral("Continue"), VTButton::Style::borderedProminent, VTButton::ControlSize::large);
        auto* busy = new VTButton(QStringLiteral("Share this Mac again"), VTButton::Style::borderedProminent);
        busy->setBusy(true);
        auto* disabled = new VTButton(QStringLiteral("Disabled"), VTButton::Style::bordered);
        disabled->setEnabled(false);
        auto* symbol = new VTButton(QStringLiteral("Copy link"), VTButton::Style::bordered);
        symbol->setSymbol(QStringLiteral("doc.on.doc"));
        snap(vbox({hbox({prominent, new VTButton(QStringLiteral("Regular"), VTButton::Style::borderedProminent), busy}),
                   hbox({new VTButton(QStringLiteral("Try again"), VTButton::Style::bordered, VTButton::ControlSize::small),
                         new VTButton(QStringLiteral("Refresh")), symbol, disabled}),
                   hbox({new VTButton(QStringLiteral("Details"), VTButton::Style::link),
                         new VTButton(QStringLiteral("Plain"), VTButton::Style::plain)})}),
             QStringLiteral("VTButton"), scheme);
    }

    // asOf is fixed, so the pill that is given a time draws the same text on every run. The last
    // tile gets a symbol name unlike the other five, so the picture records how the tile draws
    // that case.
    void iconTilesAndStatus() {
        QFETCH_GLOBAL(ColorScheme, scheme);
        const QDateTime asOf(QDate(2025, 3, 4), QTime(9, 41), Qt::UTC);
        snap(vbox({hbox({new VTIconTile(QStringLiteral("checkmark.circle"), VTRole::success),
                         new VTIconTile(QStringLiteral("exclamationmark.triangle"), VTRole::warning),
                         new VTIconTile(QStringLiteral("xmark.octagon"), VTRole::danger),
                         new VTIconTile(QStringLiteral("info.circle"), VTRole::info),
                         new VTIconTile(QStringLiteral("folder"), VTRole::neutral),
                         new VTIconTile(QStringLiteral("not.a.symbol"), VTRole::neutral)}),
                   hbox({new VTStatusPill(VTStatusValue(QStringLiteral("Ready"), VTRole::success, QStringLiteral("checkmark.circle"))),
                         new VTStatusPill(VTStatusValue(QStringLiteral("Signed out"), VTRole::warning, QStringLiteral("key.horizontal"))),
                         new VTStatusPill(VTStatusValue(QStringLiteral("Connecting"), VTRole::info, QStringLiteral("circle.fill"), std::nullopt, true)),
                         new VTStatusPill(VTStatusValue::updateRequired(), false)}),
                   hbox({new VTStatusPill(VTStatusValue(QStringLiteral("Online"), VTRole::success, QStringLiteral("checkmark.circle")), true, asOf),
                         new VTStatusDot(VTRole::success, false, QStringLiteral("Online")),
                         new VTStatusDot(VTRole::danger, false, QStringLiteral("Offline")),
                         new VTPendingLabel(QStringLiteral("Checking\u2026"))})}),
             QStringLiteral("VTIconTile+VTStatusPill+VTStatusDot+VTPendingLabel"), scheme);
    }

    // Four rows: a subtitle with a trailing button, a warning-role row with a pill, and a row
    // whose long texts and three buttons (spaced 8) cannot share one line. The last is a row with
    // no subtitle and no icon, whose button is wrapped by vtGate with a blocked reason. The
    // explicit 560×440 size holds all four rows.
    void sectionOfRows() {
        QFETCH_GLOBAL(ColorScheme, scheme);
        auto* section = new VTSection(QStringLiteral("Approved folders"), QStringLiteral("Your phone can open these folders and nothing else."));
        section->setAccessory(new VTButton(QStringLiteral("Add folder"), VTButton::Style::link));
        section->addWidget(new VTRow(QStringLiteral("Documents"), QStringLiteral("~/Documents"), std::nullopt, true,
                                     new VTIconTile(QStringLiteral("folder"), VTRole::neutral),
                                     new VTButton(QStringLiteral("Remove"), VTButton::Style::bordered, VTButton::ControlSize::small)));
        section->addWidget(new VTRow(QStringLiteral("Codex"), QStringLiteral("Signed out \u2014 sign in again"), VTRole::warning, true,
                                     new VTIconTile(QStringLiteral("key.horizontal"), VTRole::warning),
                                     new VTStatusPill(VTStatusValue(QStringLiteral("Signed out"), VTRole::warning, QStringLiteral("key.horizontal")))));
        section->addWidget(new VTRow(QStringLiteral("A row whose controls no longer fit beside its texts"),
                                     QStringLiteral("So they move onto a line of their own, lined up with the texts."), std::nullopt, true,
                                     new VTIconTile(QStringLiteral("terminal"), VTRole::info),
                                     hbox({new VTButton(QStringLiteral("Open Terminal")), new VTButton(QStringLiteral("Copy command")),
                                           new VTButton(QStringLiteral("Help"))}, 8)));
        section->addWidget(new VTRow(QStringLiteral("Plain row"), std::nullopt, std::nullopt, false, nullptr,
                                     vtGate(new VTButton(QStringLiteral("Sign in")), VTGate::blocked(QStringLiteral("Available when this Mac is online.")))));
        snap(section, QStringLiteral("VTSection+VTRow+GateBox"), scheme, QSize(560, 440));
    }

    // The 1000-wide stage is what lets the long subtitle break into two lines while leaving room
    // for the Refresh accessory beside the title.
    void page() {
        QFETCH_GLOBAL(ColorScheme, scheme);
        // A subtitle of two lines: the accessory stays on the title's line.
        auto* page = new VTPage(QStringLiteral("Providers"),
                                QStringLiteral("Coding agents found on this Mac, with their sign-in state and the version each "
                                               "one reports. Veltrune checks them again every fifteen seconds."));
        page->setAccessory(new VTButton(QStringLiteral("Refresh")));
        auto* card = new VTCard(16);
        card->addWidget(new VTText(QStringLiteral("A card with 16 points of padding.")));
        page->addWidget(card);
        snap(page, QStringLiteral("VTPage+VTCard"), scheme, QSize(1000, 320));
    }

    // The password field has text so its masked look is pictured. The six-place code field holds
    // four digits, leaving two places empty. The fixed 360 width keeps the column, including the
    // 120 QR code, narrow.
    void fields() {
        QFETCH_GLOBAL(ColorScheme, scheme);
        auto* name = new VTField(QStringLiteral("Name"), QStringLiteral("Your name"));
        auto* password = new VTField(QStringLiteral("Password"), QStringLiteral("Password"),
                                     QStringLiteral("At least 12 characters."), true, TextContentType::newPassword);
        password->setText(QStringLiteral("correct horse battery"));
        // The change callback does nothing; the picture needs only the entered code.
        auto* code = new VTCodeField(6, QStringLiteral("Authenticator code"), [](const QString&) {});
        code->setCode(QStringLiteral("1234"));
        auto* column = vbox({name, password, code, new VTQRCode(QStringLiteral("https://app.veltrune.com/"), 120,
                                                                QStringLiteral("Web app"))});
        column->setFixedWidth(360);
        snap(column, QStringLiteral("VTField+VTCodeField+VTQRCode"), scheme);
    }

    // Builds its own Stage instead of calling snap, because `back` must change state after the
    // stage is shown. The picture then shows the banner for a return to online (the state that
    // bannerRecovery in tst_Feedback checks) next to the offline and unreachable banners.
    void errorsAndBanners() {
        QFETCH_GLOBAL(ColorScheme, scheme);
        auto* danger = new VTInlineError(ErrorCopy{QStringLiteral("Couldn't load providers."),
                                                   QStringLiteral("Check your connection and try again."),
                                                   ErrorCopy::Fix::tryAgain, QStringLiteral("provider_unavailable"), false},
                                         std::nullopt, [] {}, QDateTime(QDate(2025, 3, 4), QTime(14, 7), Qt::UTC));
        // Opening the details before the stage is built puts the error's code and time line in the
        // picture.
        danger->detailsButton()->click();
        auto* info = new VTInlineError(ErrorCopy{QStringLiteral("You're on the latest version."), std::nullopt,
                                                 ErrorCopy::Fix::none, std::nullopt, true});
        auto* offline = new VTConnectionBanner(ConnectionState::offline);
        auto* unreachable = new VTConnectionBanner(ConnectionState::unreachable);
        auto* back = new VTConnectionBanner(ConnectionState::offline);
        auto* column = vbox({offline, unreachable, back, danger, info,
                             new VTEmptyState(QStringLiteral("folder"), QStringLiteral("No folders yet"),
                                              QStringLiteral("Folders you approve show up here."), QStringLiteral("Add folder"), [] {})});
        column->setFixedWidth(560);
        Stage stage(column, 16);
        stage.show();
        // Called after show() and before processEvents, so the offline-to-online change is drawn
        // before saveSnapshot grabs the stage.
        back->setState(ConnectionState::online);
        QApplication::processEvents();
        const QString path = saveSnapshot(&stage, QStringLiteral("VTInlineError+VTConnectionBanner+VTEmptyState-") + schemeName(scheme));
        QVERIFY(QFile::exists(path));
    }

    // Countdown end times are taken from the environment's scheduler clock, so they sit 299 s
    // ahead, 90 s ahead and 1 s past that clock. The third VTCopyButton argument is true only for
    // `copied`, which is clicked just before the picture.
    void timedComponents() {
        QFETCH_GLOBAL(ColorScheme, scheme);
        auto* rows = new VTSkeleton(3);
        auto* slow = new VTSkeleton(2, [] {});
        const QDateTime now = m_env->scheduler().now();
        auto* copied = new VTCopyButton(QStringLiteral("x"), QStringLiteral("Copy pairing link"), true);
        auto* column = vbox({rows, slow,
                             hbox({new VTCountdown(now.addSecs(299), VTCountdown::Style::clock, QStringLiteral("Code expires in")),
                                   new VTCountdown(now.addSecs(90), VTCountdown::Style::words, QStringLiteral("Expires in")),
                                   new VTCountdown(now.addSecs(-1), VTCountdown::Style::words, QStringLiteral("Expires in"))}),
                             hbox({new VTCopyButton(QStringLiteral("x"), QStringLiteral("Copy code")), copied})});
        column->setFixedWidth(480);
        Stage stage(column, 16);
        stage.show();
        // These two steps move the test clock 10 seconds in total (0.3 + 9.7) past the moment the
        // stage is shown, before the first skeleton is replaced.
        m_env->advance(0.3);
        m_env->advance(9.7);
        // The first skeleton is shown anew so that it shows its rows while the second is slow.
        auto* fresh = new VTSkeleton(3);
        // replaceWidget only takes `rows` out of the layout; it stays a child of `column`, so it
        // is deleted by hand. `fresh` joins an already visible column and so needs its own show().
        column->layout()->replaceWidget(rows, fresh);
        delete rows;
        fresh->show();
        // The replacement gets the same 0.3 seconds that the first step gave the original
        // skeleton.
        m_env->advance(0.3);
        // The click happens after every clock step, and processEvents lets its repaint land before
        // the grab.
        copied->click();
        QApplication::processEvents();
        const QString path = saveSnapshot(&stage, QStringLiteral("VTSkeleton+VTCountdown+VTCopyButton-") + schemeName(scheme));
        QVERIFY(QFile::exists(path));
    }

private:
    // Owned per test row: created in init, reset in cleanup, and read by timedComponents for its
    // clock.
    std::unique_ptr<TestUiEnv> m_env;
};

QTEST_MAIN(ComponentSnapshotsTest)
#include "tst_ComponentSnapshots.moc"
