/*
 * Behaviour tests for the inline error card, the empty state and the connection banner. Each test
 * builds a TestUiEnv, places the component on a Stage or in a window, shows it, then checks its
 * parts, accessibility, geometry or drawn colours. The environment also records spoken
 * announcements and owns the clock that env.advance moves. The banner tests lean on that clock to
 * check when "Back online" is cleared and how its fades end.
 */
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTConnectionBanner.h"
#include "VeltruneSetup/components/VTEmptyState.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTSymbolView.h"
#include "VeltruneSetup/components/VTText.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAccessible>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPropertyAnimation>
#include <QTest>
#include <QVBoxLayout>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Builds an ErrorCopy that always has the same title. The remedy, error code, informational flag
// and body vary. Passing std::nullopt for body gives a card with no body text, which
// withoutBodyTheTitleSitsOverTheActions relies on.
ErrorCopy copy(ErrorCopy::Fix fix, std::optional<QString> code = std::nullopt, bool informational = false,
               std::optional<QString> body = QStringLiteral("Check your connection and try again.")) {
    return ErrorCopy{QStringLiteral("Couldn't load providers."), std::move(body), fix, std::move(code),
                     informational};
}

// A fixed moment, so the time part of the details line is the same on every run.
const QDateTime errorTime(QDate(2025, 3, 4), QTime(14, 7), Qt::UTC);

} // namespace

class FeedbackTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The fix button exists only when an action is given. An explicit title replaces the remedy's
    // own title. Fix::none without a title gives no button, and without an action no title brings
    // the button back. The remedy is stored as int and cast back in fixButton.
    void fixButton_data() {
        QTest::addColumn<int>("fix");
        QTest::addColumn<bool>("hasAction");
        QTest::addColumn<std::optional<QString>>("fixTitle");
        QTest::addColumn<std::optional<QString>>("shown");
        using Fix = ErrorCopy::Fix;
        QTest::addRow("try again") << int(Fix::tryAgain) << true << std::optional<QString>()
                                   << std::optional<QString>("Try again");
        QTest::addRow("sign in") << int(Fix::signIn) << true << std::optional<QString>()
                                 << std::optional<QString>("Sign in");
        QTest::addRow("refresh") << int(Fix::refresh) << true << std::optional<QString>()
                                 << std::optional<QString>("Refresh");
        QTest::addRow("update") << int(Fix::update) << true << std::optional<QString>()
                                << std::optional<QString>("Check for updates");
        QTest::addRow("none") << int(Fix::none) << true << std::optional<QString>()
                              << std::optional<QString>();
        QTest::addRow("none, title given")
            << int(Fix::none) << true << std::optional<QString>("Repair") << std::optional<QString>("Repair");
        QTest::addRow("title beats remedy") << int(Fix::signIn) << true << std::optional<QString>("Reconnect")
                                            << std::optional<QString>("Reconnect");
        QTest::addRow("no action") << int(Fix::tryAgain) << false << std::optional<QString>()
                                   << std::optional<QString>();
        QTest::addRow("no action, title")
            << int(Fix::tryAgain) << false << std::optional<QString>("Repair") << std::optional<QString>();
    }
    // When the button exists, it must be a small bordered button whose single click calls the
    // action exactly once. When it does not exist, fixButton() returns null.
    void fixButton() {
        QFETCH(int, fix);
        QFETCH(bool, hasAction);
        QFETCH(std::optional<QString>, fixTitle);
        QFETCH(std::optional<QString>, shown);
        TestUiEnv env;
        int presses = 0;
        std::function<void()> action;
        // Left empty when hasAction is false; the card is given that empty std::function.
        if (hasAction)
            action = [&] { ++presses; };
        auto* error = new VTInlineError(copy(ErrorCopy::Fix(fix)), fixTitle, action, errorTime);
        Stage stage(error, 16, QSize(520, 160));
        stage.show();
        QCOMPARE(error->fixButton() != nullptr, shown.has_value());
        if (shown) {
            QCOMPARE(error->fixButton()->title(), *shown);
            QCOMPARE(error->fixButton()->buttonStyle(), VTButton::Style::bordered);
            QCOMPARE(error->fixButton()->controlSize(), VTButton::ControlSize::small);
            // A real mouse click on the shown stage, so the press goes through the button's own
            // click handling.
            QTest::mouseClick(error->fixButton(), Qt::LeftButton);
            QCOMPARE(presses, 1);
        }
    }

    // An error code is given, so the card has a details toggle. The label starts hidden. The first
    // click shows it and switches the button's title and accessible name to the hide wording. The
    // second click hides it again and restores "Details".
    void detailsToggle() {
        TestUiEnv env;
        auto* error = new VTInlineError(
            copy(ErrorCopy::Fix::tryAgain, QStringLiteral("provider_unavailable")), std::nullopt, [] {},
            errorTime);
        Stage stage(error, 16, QSize(520, 180));
        stage.show();
        VTButton* details = error->detailsButton();
        QVERIFY(details);
        QCOMPARE(details->title(), QStringLiteral("Details"));
        QCOMPARE(details->accessibleName(), QStringLiteral("Show error details"));
        QCOMPARE(details->buttonStyle(), VTButton::Style::link);
        QVERIFY(!error->detailsLabel()->isVisible());
        QTest::mouseClick(details, Qt::LeftButton);
        QVERIFY(error->showsDetails());
        QVERIFY(error->detailsLabel()->isVisible());
        // The code and the time of errorTime, formatted as hours and minutes, joined by a middle
        // dot: "provider_unavailable", then "·", then "14:07".
        QCOMPARE(error->detailsLabel()->text(), QStringLiteral("provider_unavailable \u00B7 14:07"));
        // The details text must stay selectable with the mouse.
        QVERIFY(error->detailsLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
        QCOMPARE(details->title(), QStringLiteral("Hide details"));
        QCOMPARE(details->accessibleName(), QStringLiteral("Hide error details"));
        QTest::mouseClick(details, Qt::LeftButton);
        QVERIFY(!error->detailsLabel()->isVisible());
        QCOMPARE(details->title(), QStringLiteral("Details"));
    }

    // A card is spoken once, when it first comes on screen: title then body, as an error (an
    // informational copy at the medium priority); shown again or its details opened, it says
    // nothing more.
    void aCardIsSpokenWhenItAppears_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("informational");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<int>("priority");
        QTest::addRow("error") << QStringLiteral("Couldn't load providers.") << false
                               << QStringLiteral("Couldn't load providers. Check your connection and try again.")
                               << AnnouncementPriority::high;
        QTest::addRow("title without a full stop")
            << QStringLiteral("Couldn't load providers") << false
            << QStringLiteral("Couldn't load providers. Check your connection and try again.") << AnnouncementPriority::high;
        QTest::addRow("informational") << QStringLiteral("Couldn't load providers.") << true
                                       << QStringLiteral("Couldn't load providers. Check your connection and try again.")
                                       << AnnouncementPriority::medium;
    }
    // Constructing the card and its Stage speaks nothing; show() speaks once. Hiding and showing
    // again, then opening details, must leave the list at one entry.
    void aCardIsSpokenWhenItAppears() {
        QFETCH(QString, title);
        QFETCH(bool, informational);
        QFETCH(QString, spoken);
        QFETCH(int, priority);
        TestUiEnv env;
        ErrorCopy shown = copy(ErrorCopy::Fix::tryAgain, QStringLiteral("provider_unavailable"), informational);
        shown.title = title;
        auto* error = new VTInlineError(shown, std::nullopt, [] {}, errorTime);
        Stage stage(error, 16, QSize(520, 180));
        QVERIFY(env.announcements().isEmpty());
        stage.show();
        QCOMPARE(env.announcements(), QList<Announcement>{(Announcement{spoken, priority})});
        error->hide();
        error->show();
        QTest::mouseClick(error->detailsButton(), Qt::LeftButton);
        QCOMPARE(env.announcements().size(), 1);
    }

    // Without an error code there is neither a details button nor a label, and both getters return
    // null. The card here lives on the stack and is never shown.
    void noCodeNoDetails() {
        TestUiEnv env;
        VTInlineError error(
            copy(ErrorCopy::Fix::tryAgain), std::nullopt, [] {}, errorTime);
        QVERIFY(!error.detailsButton());
        QVERIFY(!error.detailsLabel());
    }

    // The failure tone uses the triangle symbol and the informational tone the info circle.
    void tone_data() {
        QTest::addColumn<bool>("informational");
        QTest::addColumn<QString>("symbol");
        QTest::addRow("failure") << false << "exclamationmark.triangle";
        QTest::addRow("informational") << true << "info.circle";
    }
    // The symbol's colour equals the card's tone colour. The symbol is marked invisible to
    // accessibility, so only the card's texts are reached.
    void tone() {
        QFETCH(bool, informational);
        QFETCH(QString, symbol);
        TestUiEnv env;
        auto* error = new VTInlineError(copy(ErrorCopy::Fix::none, std::nullopt, informational), std::nullopt,
                                        {}, errorTime);
        Stage stage(error, 0, QSize(480, 100));
        stage.show();
        QCOMPARE(error->symbolView()->symbol(), symbol);
        const ThemeColor& tone = informational ? AppTheme::statusInfo() : AppTheme::statusDanger();
        QCOMPARE(error->toneColor(), tone);
        QCOMPARE(error->symbolView()->color(), tone);
        QVERIFY(QAccessible::queryAccessibleInterface(error->symbolView())->state().invisible);
        // The card's fill is the tone at 8 % over the page.
        const QColor base = AppTheme::background().resolved();
        const QColor t = tone.resolved();
        const QColor fill = pixelAt(&stage, QPoint(error->width() / 2, error->height() - 4));
        QVERIFY2(nearColor(fill,
                           QColor::fromRgbF(float(t.redF() * 0.08 + base.redF() * 0.92),
                                            float(t.greenF() * 0.08 + base.greenF() * 0.92),
                                            float(t.blueF() * 0.08 + base.blueF() * 0.92)),
                           2),
                 qPrintable(fill.name()));
    }

    // With no body, the fix button follows the title directly.
    void withoutBodyTheTitleSitsOverTheActions() {
        TestUiEnv env;
        auto* error = new VTInlineError(
            copy(ErrorCopy::Fix::tryAgain, std::nullopt, false, std::nullopt), std::nullopt, [] {},
            errorTime);
        Stage stage(error, 0, QSize(480, 100));
        stage.show();
        QVERIFY(!error->bodyText());
        const int titleBottom = error->titleText()->geometry().bottom();
        const int buttonTop = error->fixButton()->mapTo(error, QPoint(0, 0)).y();
        // geometry().bottom() is the title's last row, so +1 is the first row below it, and 4 and
        // 2 are further fixed gaps. A title ending at row 30 puts the button's top at row 37.
        QCOMPARE(buttonTop, titleBottom + 1 + 4 + 2);
        // Title and buttons stay reachable on their own.
        QAccessibleInterface* card = QAccessible::queryAccessibleInterface(error);
        // The card exposes at least two accessible children, the title and its buttons, instead of
        // collapsing into one.
        QVERIFY(card->childCount() >= 2);
    }

    // At 420 wide the long body must wrap and the card must be exactly its heightForWidth. At 900
    // wide the body fits on one line and the card shrinks to the new heightForWidth, while the
    // stretch below takes the spare height.
    void longBodyWrapsAndTheCardGrowsToHoldIt() {
        TestUiEnv env;
        // In a column like a screen's: the card over a stretch, in a narrow window.
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* error = new VTInlineError(
            copy(
                ErrorCopy::Fix::tryAgain, QStringLiteral("provider_refresh_timeout"), false,
                QStringLiteral("This Mac didn't answer in time. Make sure it's awake, plugged in and online, "
                               "and that Veltrune is running on it, then check again.")),
            std::nullopt, [] {}, errorTime);
        column->addWidget(error);
        column->addStretch(1);
        window.resize(420, 400);
        window.show();
        QApplication::processEvents();
        VTText* body = error->bodyText();
        QVERIFY(body->linesForWidth(body->width()).size() > 1);
        QVERIFY(body->height() >= body->heightForWidth(body->width()));
        QCOMPARE(error->height(), error->heightForWidth(error->width()));
        // And no taller than that: the stretch takes the rest.
        window.resize(900, 400);
        QApplication::processEvents();
        QCOMPARE(body->linesForWidth(body->width()).size(), 1);
        QCOMPARE(error->height(), error->heightForWidth(error->width()));
    }

    // A button appears only when both a title and an action are given; a title alone or an action
    // alone gives none.
    void emptyState_data() {
        QTest::addColumn<std::optional<QString>>("actionTitle");
        QTest::addColumn<bool>("hasAction");
        QTest::addColumn<bool>("button");
        QTest::addRow("title and action") << std::optional<QString>("Add folder") << true << true;
        QTest::addRow("title only") << std::optional<QString>("Add folder") << false << false;
        QTest::addRow("action only") << std::optional<QString>() << true << false;
        QTest::addRow("neither") << std::optional<QString>() << false << false;
    }
    // The message repeats one sentence 30 times, so it cannot fit in three lines and must be cut.
    void emptyState() {
        QFETCH(std::optional<QString>, actionTitle);
        QFETCH(bool, hasAction);
        QFETCH(bool, button);
        TestUiEnv env;
        int presses = 0;
        std::function<void()> action;
        if (hasAction)
            action = [&] { ++presses; };
        const QString message =
            QStringList(30, QStringLiteral("Folders you approve show up here.")).join(QLatin1Char(' '));
        auto* empty = new VTEmptyState(QStringLiteral("folder"), QStringLiteral("No folders yet"), message,
                                       actionTitle, action);
        Stage stage(empty, 0, QSize(900, 320));
        stage.show();
        QApplication::processEvents();
        QCOMPARE(empty->actionButton() != nullptr, button);
        if (button) {
            QCOMPARE(empty->actionButton()->buttonStyle(), VTButton::Style::borderedProminent);
            QCOMPARE(empty->actionButton()->controlSize(), VTButton::ControlSize::large);
            QTest::mouseClick(empty->actionButton(), Qt::LeftButton);
            QCOMPARE(presses, 1);
        } else {
            // Without a button the empty state is one accessible element. Its name is the title,
            // then ", ", then the message.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(empty);
            QCOMPARE(iface->childCount(), 0);
            QVERIFY(iface->text(QAccessible::Name)
                        .startsWith(QStringLiteral("No folders yet, Folders you approve")));
        }
        // At most 420 wide, centred; the message is cut at its third line.
        QCOMPARE(empty->column()->width(), 420);
        QVERIFY(std::abs(empty->column()->geometry().center().x() - empty->width() / 2) <= 1);
        QCOMPARE(empty->messageText()->linesForWidth(empty->messageText()->width()).size(), 3);
        QVERIFY(empty->messageText()->isTruncated());
    }

    // Each state has its text, symbol and role. Offline is neutral and unreachable is a warning.
    void bannerStates_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("symbol");
        QTest::addColumn<VTRole>("role");
        QTest::addRow("offline") << int(ConnectionState::offline)
                                 << QStringLiteral("You're offline \u2014 Veltrune keeps running on this Mac")
                                 << "wifi.slash" << VTRole::neutral;
        QTest::addRow("unreachable") << int(ConnectionState::unreachable)
                                     << QStringLiteral("Can't reach Veltrune \u2014 retrying")
                                     << "exclamationmark.icloud" << VTRole::warning;
    }
    // The banner is 32 tall and spans the full 600 width. It is read as a single accessible
    // element named by its text.
    void bannerStates() {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QString, symbol);
        QFETCH(VTRole, role);
        TestUiEnv env;
        auto* banner = new VTConnectionBanner(ConnectionState(state));
        Stage stage(banner, 0, QSize(600, 60));
        stage.show();
        QVERIFY(banner->banner());
        QCOMPARE(banner->banner()->text, text);
        QCOMPARE(banner->banner()->symbol, symbol);
        QCOMPARE(banner->banner()->role, role);
        QCOMPARE(banner->height(), 32);
        QCOMPARE(banner->width(), 600);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(banner);
        QCOMPARE(iface->text(QAccessible::Name), text);
        QCOMPARE(iface->childCount(), 0);
        // Edge to edge at the tone's 10 %.
        const QColor base = AppTheme::background().resolved();
        const QColor t = roleColor(role).resolved();
        const QColor expected = QColor::fromRgbF(float(t.redF() * 0.1 + base.redF() * 0.9),
                                                 float(t.greenF() * 0.1 + base.greenF() * 0.9),
                                                 float(t.blueF() * 0.1 + base.blueF() * 0.9));
        QVERIFY(nearColor(pixelAt(&stage, QPoint(599, banner->y() + 1)), expected, 2));
        QVERIFY(nearColor(pixelAt(&stage, QPoint(0, banner->y() + 1)), expected, 2));
    }

    // Offline followed by online shows the success "Back online" banner. After 1.9 s it remains;
    // at 2.0 s it is gone and the banner's height drops to 0.
    void bannerRecovery() {
        TestUiEnv env;
        auto* banner = new VTConnectionBanner(ConnectionState::offline);
        Stage stage(banner, 0, QSize(600, 60));
        stage.show();
        banner->setState(ConnectionState::online);
        QVERIFY(banner->banner());
        QCOMPARE(banner->banner()->text, QStringLiteral("Back online"));
        QCOMPARE(banner->banner()->symbol, QStringLiteral("checkmark.circle"));
        QCOMPARE(banner->banner()->role, VTRole::success);
        env.advance(1.9);
        QVERIFY(banner->banner());
        env.advance(0.1);
        QVERIFY(!banner->banner());
        QCOMPARE(banner->height(), 0);
    }

    // "Back online" needs offline or unreachable directly before online. Online, unknown, online
    // gives nothing. Offline, unknown, online also gives nothing, because unknown was the previous
    // state and it clears the offline banner straight away.
    void bannerNeverRecoversFromUnknown() {
        TestUiEnv env;
        auto* banner = new VTConnectionBanner(ConnectionState::online);
        Stage stage(banner, 0, QSize(600, 60));
        stage.show();
        QVERIFY(!banner->banner());
        QCOMPARE(banner->height(), 0);
        banner->setState(ConnectionState::unknown);
        banner->setState(ConnectionState::online);
        QVERIFY(!banner->banner());
        // offline, then unknown, then online: previous was unknown.
        banner->setState(ConnectionState::offline);
        banner->setState(ConnectionState::unknown);
        QVERIFY(!banner->banner());
        banner->setState(ConnectionState::online);
        QVERIFY(!banner->banner());
    }

    // Timeline: at 0 unreachable turns online, with its reset due at 2.0. At 1.0 offline replaces
    // it, and at 1.5 online shows "Back online" again. At 2.0 the first reset clears it, only 0.5
    // s after the second return. At 4.0 there is still no banner.
    void offlineTakesPrecedenceAndTheFirstResetWins() {
        TestUiEnv env;
        auto* banner = new VTConnectionBanner(ConnectionState::unreachable);
        Stage stage(banner, 0, QSize(600, 60));
        stage.show();
        banner->setState(ConnectionState::online);
        env.advance(1);
        banner->setState(ConnectionState::offline);
        QCOMPARE(banner->banner()->text,
                 QStringLiteral("You're offline \u2014 Veltrune keeps running on this Mac"));
        env.advance(0.5);
        banner->setState(ConnectionState::online);
        QCOMPARE(banner->banner()->text, QStringLiteral("Back online"));
        // The first return's reset fires 2 seconds after that return.
        env.advance(0.5);
        QVERIFY(!banner->banner());
        env.advance(2);
        QVERIFY(!banner->banner());
    }

    // In a 260-wide stage the offline text wraps onto several lines without truncation. The
    // banner's height is the larger of 32 and the text's heightForWidth.
    void bannerTextWrapsInANarrowColumn() {
        TestUiEnv env;
        auto* banner = new VTConnectionBanner(ConnectionState::offline);
        Stage stage(banner, 0, QSize(260, 120));
        stage.show();
        QApplication::processEvents();
        // The text is found by its object name "bannerText".
        auto* text = banner->findChild<VTText*>(QStringLiteral("bannerText"));
        QCOMPARE(text->text(), QStringLiteral("You're offline \u2014 Veltrune keeps running on this Mac"));
        // All of it shows, on as many lines as it takes, and the banner grows to hold them.
        QVERIFY(text->linesForWidth(text->width()).size() > 1);
        QVERIFY(!text->isTruncated());
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        QCOMPARE(banner->height(), qMax(32, text->heightForWidth(text->width())));
        // Wide again, one line of at least 32 points.
        stage.resize(700, 120);
        QApplication::processEvents();
        QCOMPARE(banner->height(), 32);
    }

    // With animations on, an appearing banner fades in through an opacity effect that is turned
    // off once the fade reaches 1.0. A leaving banner reports no banner() at once but keeps its 32
    // points and its text until a 200 ms fade from 1.0 to 0.0 ends. Only then does the height drop
    // to 0 and the effect turn off.
    void bannerFadesOutBeforeGivingItsRoomBack() {
        TestUiEnv env;
        env.env().setAnimationsEnabled(true);
        auto* banner = new VTConnectionBanner(ConnectionState::online);
        Stage stage(banner, 0, QSize(600, 60));
        stage.show();
        QApplication::processEvents();
        // Coming: a fade from nothing.
        banner->setState(ConnectionState::offline);
        auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(banner->graphicsEffect());
        QVERIFY(opacity && opacity->isEnabled());
        auto* fadeIn = banner->findChild<QPropertyAnimation*>();
        QVERIFY(fadeIn);
        QCOMPARE(fadeIn->endValue().toReal(), 1.0);
        // Jumping the animation to its end stands in for waiting out the fade.
        fadeIn->setCurrentTime(fadeIn->duration());
        QVERIFY(!opacity->isEnabled());
        // Leaving: the banner keeps its text and room while it fades to nothing.
        banner->setState(ConnectionState::unknown);
        QVERIFY(!banner->banner());
        QCOMPARE(banner->height(), 32);
        QVERIFY(opacity->isEnabled());
        auto* fadeOut = banner->findChild<QPropertyAnimation*>();
        QVERIFY(fadeOut);
        QCOMPARE(fadeOut->startValue().toReal(), 1.0);
        QCOMPARE(fadeOut->endValue().toReal(), 0.0);
        QCOMPARE(fadeOut->duration(), 200);
        fadeOut->setCurrentTime(fadeOut->duration());
        QCOMPARE(banner->height(), 0);
        QVERIFY(!opacity->isEnabled());
        // A banner that comes back during the fade takes over at once.
        banner->setState(ConnectionState::unreachable);
        // Finishing the unreachable fade-in first means the following unknown starts a fade-out.
        // Offline then arrives while that fade-out is running.
        banner->findChild<QPropertyAnimation*>()->setCurrentTime(200);
        banner->setState(ConnectionState::unknown);
        banner->setState(ConnectionState::offline);
        // The new banner takes its full height and offline text at once, without waiting for the
        // interrupted fade.
        QCOMPARE(banner->height(), 32);
        QCOMPARE(banner->findChild<VTText*>(QStringLiteral("bannerText"))->text(),
                 QStringLiteral("You're offline \u2014 Veltrune keeps running on this Mac"));
    }

    // changeAnimation(false) is 200 ms with an in-out cubic curve, the same duration as the
    // fade-out checked above. changeAnimation(true) is 120 ms and linear.
    void bannerMotion() {
        QCOMPARE(VTConnectionBanner::changeAnimation(false).durationMs, 200);
        QCOMPARE(VTConnectionBanner::changeAnimation(false).curve, QEasingCurve::InOutCubic);
        QCOMPARE(VTConnectionBanner::changeAnimation(true).durationMs, 120);
        QCOMPARE(VTConnectionBanner::changeAnimation(true).curve, QEasingCurve::Linear);
    }
};

// Builds the QApplication and runs every slot of FeedbackTest, with each data row as a separate
// case.
QTEST_MAIN(FeedbackTest)
#include "tst_Feedback.moc"
