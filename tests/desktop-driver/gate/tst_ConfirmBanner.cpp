/*
 * Drives ConfirmBanner, the approval panel with a countdown, through a fake clock and a cue
 * recorder, so tests step time by hand instead of waiting. makeBanner sets each banner's deadline
 * relative to m_now and gives it two callbacks: one that appends every choice to m_choices and an
 * Environment whose clock returns m_now and whose cue sink appends to m_cues. Tests move m_now
 * forward and then call tick() to make the banner reread the clock. Child widgets are found by
 * object name under panel(). Main starts the offscreen platform with a two-screen configuration,
 * so placement can be checked per screen.
 */
#include "desktop-driver/gate/BannerPlacement.h"
#include "desktop-driver/gate/ConfirmBanner.h"
#include "tests/support/TestProgram.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryFile>
#include <QtTest>

using namespace veltrune::driver;
using namespace std::chrono_literals;

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// Colour the countdown and border are expected to take once the warning applies; orange is the
// border colour before it.
const QColor warningRed(255, 69, 58);
const QColor orange(255, 159, 10);

// Two screens side by side: the banner goes to the one under the pointer.
constexpr QRect leftScreen{0, 0, 1920, 1080};
// Matches the right-hand screen written to the platform configuration in main.
constexpr QRect rightScreen{1920, 0, 1280, 1024};

} // namespace

class ConfirmBannerTest : public QObject {
    Q_OBJECT

    TimePoint m_now{std::chrono::milliseconds(1'800'000'000'000)};
    // Cues in the order the banner reported them through its Environment.
    QList<ConfirmBanner::Cue> m_cues;
    // Choices handed to the banner's callback, true for approve.
    QList<bool> m_choices;

    // The deadline is m_now plus `left`, so a negative `left` builds a banner whose deadline has
    // already passed.
    std::unique_ptr<ConfirmBanner> makeBanner(std::chrono::milliseconds left, bool autoApprove = true,
                                              const std::string& message = "Send phone message now?",
                                              const std::string& detail = "") {
        return std::make_unique<ConfirmBanner>(
            ApprovalBanner::Request{message, detail, m_now + left, autoApprove},
            [this](bool approved) { m_choices.append(approved); },
            ConfirmBanner::Environment{[this] { return m_now; }, [this](ConfirmBanner::Cue cue) { m_cues.append(cue); }});
    }

    // Looks a child of the panel up by its object name.
    template <typename T>
    static T* part(const ConfirmBanner& banner, const char* name) {
        return banner.panel()->findChild<T*>(QString::fromLatin1(name));
    }
    static QString countdown(const ConfirmBanner& banner) { return part<QLabel>(banner, "countdown")->text(); }
    static QColor countdownColor(const ConfirmBanner& banner) {
        return part<QLabel>(banner, "countdown")->palette().color(QPalette::WindowText);
    }
    // Bar value over its maximum: 1.0 when full, 0.0 when empty.
    static double progress(const ConfirmBanner& banner) {
        const QProgressBar* bar = part<QProgressBar>(banner, "progress");
        return double(bar->value()) / bar->maximum();
    }

private Q_SLOTS:
    // Runs before every test function and data row, so each starts with no recorded cues or
    // choices.
    void init() {
        m_cues.clear();
        m_choices.clear();
    }

    void builtBannerShowsTheRequest_data() {
        QTest::addColumn<bool>("autoApprove");
        QTest::addColumn<QString>("automatic");
        QTest::addColumn<bool>("redLine");
        QTest::addRow("approve") << true << "At 00:00 it will automatically approve." << false;
        QTest::addRow("reject") << false << "At 00:00 it will automatically reject." << true;
    }
    void builtBannerShowsTheRequest() {
        QFETCH(bool, autoApprove);
        QFETCH(QString, automatic);
        QFETCH(bool, redLine);
        auto banner = makeBanner(60s, autoApprove, "<b>Deploy</b> now?", "from the phone");
        // Building a banner does not show it; only show() does.
        QVERIFY(!banner->panel()->isVisible());
        QCOMPARE(part<QLabel>(*banner, "source")->text(), QString::fromUtf8("VELTRUNE \u00B7 FROM YOUR PHONE"));
        // A 60 s deadline reads 00:59 at once; with the countdown rows this shows the seconds
        // left, rounded down and shown as at most 59.
        QCOMPARE(countdown(*banner), "00:59");
        // Outside texts are never markup.
        QCOMPARE(part<QLabel>(*banner, "message")->text(), "<b>Deploy</b> now?");
        // Plain text format is what makes the tags above appear literally rather than as bold
        // markup.
        QCOMPARE(part<QLabel>(*banner, "message")->textFormat(), Qt::PlainText);
        QCOMPARE(part<QLabel>(*banner, "message")->font().bold(), true);
        QCOMPARE(part<QLabel>(*banner, "message")->font().pixelSize(), 13);
        QCOMPARE(part<QLabel>(*banner, "detail")->text(), "from the phone");
        QCOMPARE(part<QLabel>(*banner, "detail")->font().pixelSize(), 12);
        const QLabel* line = part<QLabel>(*banner, "automaticDecision");
        QCOMPARE(line->text(), automatic);
        // Only the reject case draws the automatic-decision line in warning red.
        QCOMPARE(line->palette().color(QPalette::WindowText) == warningRed, redLine);
        // A freshly built banner has a full bar and no cues until it is shown.
        QCOMPARE(progress(*banner), 1.0);
        QCOMPARE(banner->panel()->borderColor(), orange);
        QCOMPARE(m_cues, QList<ConfirmBanner::Cue>{});
    }

    void countdownAndBar_data() {
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<int>("elapsedMs");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<bool>("red");
        QTest::addRow("90 s, at once") << 90000 << 0 << "00:59" << 1.0 << false;
        // Worked: 59.5 s of 90 s are left, shown as 00:59, and the bar holds 59.5 / 90 = 0.661.
        QTest::addRow("90 s, after 30.5 s") << 90000 << 30500 << "00:59" << 0.661 << false;
        QTest::addRow("90 s, after 31.5 s") << 90000 << 31500 << "00:58" << 0.65 << false;
        QTest::addRow("90 s, 10.5 s left") << 90000 << 79500 << "00:10" << 0.117 << false;
        // At exactly 10 s left the countdown turns red, while 10.5 s left is still not red, so the
        // warning starts at 10 s or less.
        QTest::addRow("90 s, 10 s left") << 90000 << 80000 << "00:10" << 0.111 << true;
        QTest::addRow("90 s, at the deadline") << 90000 << 90000 << "00:00" << 0.0 << true;
        QTest::addRow("90 s, past the deadline") << 90000 << 95000 << "00:00" << 0.0 << true;
        // A 4 s deadline starts inside the warning window, so it is red from the first tick.
        QTest::addRow("4 s, at once") << 4000 << 0 << "00:04" << 1.0 << true;
        // A deadline 5 s in the past shows 00:00 with an empty bar and red.
        QTest::addRow("already past") << -5000 << 0 << "00:00" << 0.0 << true;
    }
    void countdownAndBar() {
        QFETCH(int, deadlineMs);
        QFETCH(int, elapsedMs);
        QFETCH(QString, shown);
        QFETCH(double, fraction);
        QFETCH(bool, red);
        auto banner = makeBanner(std::chrono::milliseconds(deadlineMs));
        banner->show();
        m_now += std::chrono::milliseconds(elapsedMs);
        banner->tick();
        QCOMPARE(countdown(*banner), shown);
        // The expected fractions are rounded to three places, hence the 0.001 tolerance; on
        // failure the actual fraction is printed.
        QVERIFY2(std::abs(progress(*banner) - fraction) <= 0.001, qPrintable(QString::number(progress(*banner))));
        QCOMPARE(countdownColor(*banner) == warningRed, red);
        // warned() turns on at the same point as the red colour and red border.
        QCOMPARE(banner->warned(), red);
        QCOMPARE(banner->panel()->borderColor(), red ? warningRed : orange);
        banner->close();
    }

    void totalIsTheTimeToTheDeadlineAndAtLeastOneSecond_data() {
        QTest::addColumn<int>("deadlineMs");
        QTest::addColumn<double>("total");
        QTest::addRow("90 s") << 90000 << 90.0;
        QTest::addRow("4 s") << 4000 << 4.0;
        // The rows show the total is the seconds to the deadline at construction, never less than
        // 1: half a second and past deadlines both give 1.
        QTest::addRow("half a second") << 500 << 1.0;
        QTest::addRow("already past") << -5000 << 1.0;
    }
    void totalIsTheTimeToTheDeadlineAndAtLeastOneSecond() {
        QFETCH(int, deadlineMs);
        QFETCH(double, total);
        QCOMPARE(makeBanner(std::chrono::milliseconds(deadlineMs))->total(), total);
    }

    void warningComesOnce() {
        auto banner = makeBanner(4s);
        banner->show();
        // For a 4 s deadline show() reports shown and then warning at once, because the banner
        // starts inside the warning window.
        QCOMPARE(m_cues, (QList<ConfirmBanner::Cue>{ConfirmBanner::Cue::shown, ConfirmBanner::Cue::warning}));
        QCOMPARE(countdown(*banner), "00:04");
        QCOMPARE(countdownColor(*banner), warningRed);
        QCOMPARE(banner->panel()->borderColor(), warningRed);
        // Twenty further ticks run past the deadline; the warning cue must still have been
        // reported only once.
        for (int tick = 0; tick < 20; ++tick) {
            m_now += ConfirmBanner::tickInterval;
            banner->tick();
        }
        QCOMPARE(countdown(*banner), "00:00");
        QCOMPARE(m_cues.count(ConfirmBanner::Cue::warning), 1);
    }

    void showTicksUntilClosed() {
        auto banner = makeBanner(90s);
        banner->show();
        QVERIFY(banner->panel()->isVisible());
        QVERIFY(banner->isTicking());
        QCOMPARE(m_cues, QList<ConfirmBanner::Cue>{ConfirmBanner::Cue::shown});
        // Closing twice is harmless, and closing without a choice never calls the choice callback.
        banner->close();
        banner->close();
        QVERIFY(!banner->panel()->isVisible());
        QVERIFY(!banner->isTicking());
        QCOMPARE(m_choices, QList<bool>{});
    }

    void bannerGoesToTheScreenUnderThePointer_data() {
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("screen");
        QTest::addRow("pointer on the second screen") << QPoint(2500, 300) << rightScreen;
        QTest::addRow("pointer on the first screen") << QPoint(100, 900) << leftScreen;
    }
    void bannerGoesToTheScreenUnderThePointer() {
        QFETCH(QPoint, pointer);
        QFETCH(QRect, screen);
        // The two screens come from the offscreen configuration that main writes.
        QCOMPARE(QGuiApplication::screens().size(), 2);
        // show() places the banner by this pointer position.
        QCursor::setPos(pointer);
        auto banner = makeBanner(60s);
        banner->show();
        const QRect frame = banner->shownFrame();
        QCOMPARE(frame.width(), 380);
        // QRect::right() is x + width - 1, so 1 is added on both sides to compare true right edges
        // 12 pixels apart.
        QCOMPARE(frame.right() + 1, screen.right() + 1 - 12);
        QCOMPARE(frame.top(), screen.top() + 12);
        // The frame takes the panel's height as laid out, not a fixed value.
        QCOMPARE(frame.height(), banner->panel()->height());
        QCOMPARE(banner->panel()->width(), 380);
        banner->close();
    }

    void longTextsWrapAndTheDetailKeepsThreeLines() {
        const std::string longText =
            "Please run the whole migration again on the staging database, then tell me which tables changed "
            "and whether any index had to be rebuilt while it ran";
        // A message that wraps to more than one line but no more than three is shown whole.
        const std::string wrappingMessage =
            "Please run the whole migration again on the staging database, then tell me which tables changed";
        auto banner = makeBanner(60s, true, wrappingMessage, "one\ntwo\nthree\nfour\nfive");
        const QLabel* message = part<QLabel>(*banner, "message");
        QVERIFY(message->wordWrap());
        // 348 is the 380-pixel panel less 32, the width the message label wraps to.
        QCOMPARE(message->width(), 348);
        QCOMPARE(message->text(), QString::fromStdString(wrappingMessage));
        // A height over one and a half lines proves the message really wraps, yet it is kept
        // whole.
        QVERIFY(message->heightForWidth(348) > QFontMetrics(message->font()).lineSpacing() * 3 / 2);
        const QStringList lines = part<QLabel>(*banner, "detail")->text().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), "one");
        QCOMPARE(lines.at(1), "two");
        // Five detail lines are cut to three, and the third ends in an ellipsis (U+2026).
        QVERIFY2(lines.at(2).startsWith("thr") && lines.at(2).endsWith(QChar(0x2026)), qPrintable(lines.at(2)));

        // The tripled text wraps past three lines, so the cut applies to wrapped lines as well,
        // and each kept line must fit 348 pixels.
        auto wrapped = makeBanner(60s, true, "m", longText + " " + longText + " " + longText);
        const QLabel* detail = part<QLabel>(*wrapped, "detail");
        const QStringList wrappedLines = detail->text().split('\n');
        QCOMPARE(wrappedLines.size(), 3);
        QVERIFY(wrappedLines.at(2).endsWith(QChar(0x2026)));
        for (const QString& line : wrappedLines) {
            QVERIFY(QFontMetricsF(detail->font()).horizontalAdvance(line) <= 348);
        }
        // Detail within three lines keeps its text, line break included.
        QCOMPARE(makeBanner(60s, true, "m", "short\ndetail")->panel()->findChild<QLabel*>("detail")->text(),
                 "short\ndetail");
    }

    // A message of thousands of words: three lines of it, and the whole banner, both buttons
    // included, on the screen under the pointer.
    void longMessageKeepsThreeLinesAndTheButtonsOnScreen() {
        std::string words;
        // About 5000 words, far more than three lines, to push the banner's height past the
        // screen.
        for (int index = 0; index < 5000; ++index) {
            words += "word" + std::to_string(index) + " ";
        }
        QCursor::setPos(QPoint(100, 100));
        auto banner = makeBanner(60s, true, words, words);
        const QLabel* message = part<QLabel>(*banner, "message");
        const QStringList lines = message->text().split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(lines.at(0).startsWith("word0 word1"));
        QVERIFY(lines.at(2).endsWith(QChar(0x2026)));
        for (const QString& line : lines) {
            QVERIFY(QFontMetricsF(message->font()).horizontalAdvance(line) <= 348);
        }

        banner->show();
        const QRect screen = QGuiApplication::screenAt(QCursor::pos())->availableGeometry();
        // The whole shown frame must sit inside the available area of the screen under the
        // pointer; on failure its height is printed.
        QVERIFY2(screen.contains(banner->shownFrame()), qPrintable(QString::number(banner->shownFrame().height())));
        const QWidget* panel = banner->panel();
        for (const char* name : {"rejectButton", "approveButton"}) {
            const QPushButton* button = part<QPushButton>(*banner, name);
            QVERIFY(button->isVisible());
            // Each button's rectangle is mapped into panel coordinates and must lie within the
            // shown frame, so a long message cannot push the buttons out of it.
            const QRect inPanel(button->mapTo(panel, QPoint(0, 0)), button->size());
            QVERIFY2(QRect(QPoint(0, 0), banner->shownFrame().size()).contains(inPanel), name);
        }
        banner->close();
    }

    void buttonsReportTheChoiceOnce_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("approved");
        QTest::addRow("Approve") << "approveButton" << true;
        QTest::addRow("Reject") << "rejectButton" << false;
    }
    void buttonsReportTheChoiceOnce() {
        QFETCH(QString, button);
        QFETCH(bool, approved);
        auto banner = makeBanner(60s);
        banner->show();
        QPushButton* pressed = banner->panel()->findChild<QPushButton*>(button);
        QTest::mouseClick(pressed, Qt::LeftButton);
        QCOMPARE(m_choices, QList<bool>{approved});
        QVERIFY(!banner->panel()->isVisible());
        QVERIFY(!banner->isTicking());
        // Taps after the first choice are ignored: the callback fired exactly once.
        banner->approveTapped();
        banner->rejectTapped();
        QCOMPARE(m_choices, QList<bool>{approved});
    }

    void returnApproves_data() {
        QTest::addColumn<int>("key");
        QTest::addRow("Return") << int(Qt::Key_Return);
        QTest::addRow("Enter") << int(Qt::Key_Enter);
    }
    void returnApproves() {
        QFETCH(int, key);
        // autoApprove is false, yet Return and Enter still approve: the key does not follow the
        // automatic decision.
        auto banner = makeBanner(60s, false);
        banner->show();
        QTest::keyClick(banner->panel(), Qt::Key(key));
        QCOMPARE(m_choices, QList<bool>{true});
        QVERIFY(!banner->panel()->isVisible());
    }

    void clickAfterCloseDoesNothing() {
        auto banner = makeBanner(60s);
        banner->show();
        banner->close();
        QPushButton* approve = banner->panel()->findChild<QPushButton*>("approveButton");
        // After close(), a click, Return and approveTapped() report nothing.
        approve->click();
        QTest::keyClick(banner->panel(), Qt::Key_Return);
        banner->approveTapped();
        QCOMPARE(m_choices, QList<bool>{});
    }
};

// The offscreen platform reads its screen configuration from QT_QPA_PLATFORM when QApplication
// starts, so the file is written and the variable set first.
VELTRUNE_TEST_MAIN {
    QTemporaryFile screens;
    if (!screens.open()) {
        // Without the temporary file the process exits with 1 before any test runs.
        return 1;
    }
    screens.write(R"({"screens": [
        {"name": "left", "x": 0, "y": 0, "width": 1920, "height": 1080},
        {"name": "right", "x": 1920, "y": 0, "width": 1280, "height": 1024}]})");
    screens.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    QApplication application(argc, argv);
    ConfirmBannerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ConfirmBanner.moc"
