/*
 * Checks the timed widgets against the fake clock of TestUiEnv, whose advance() moves time forward
 * in seconds and fires whatever falls due. VTSkeleton waits before it shows placeholder rows and
 * later turns slow with an optional retry; VTCountdown turns a deadline into visible and spoken
 * text and a colour; VTCopyButton copies, confirms for two seconds and later clears the clipboard.
 * Each test ends by hiding the widgets or leaving the scope, and several check that the scheduler
 * then has no pending work.
 */
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCopyButton.h"
#include "VeltruneSetup/components/VTCountdown.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTText.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

class TimedComponentsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The skeleton stays invisible and zero high until 0.3 s, then shows shimmering rows; from 10
    // s it is slow, shows a notice and a link-style retry that calls the callback, and stays slow.
    void skeletonTimeline() {
        TestUiEnv env;
        int retries = 0;
        auto* skeleton = new VTSkeleton(3, [&] { ++retries; });
        Stage stage(skeleton, 0, QSize(400, 200));
        stage.show();
        QVERIFY(!skeleton->isPlaceholderVisible());
        QCOMPARE(skeleton->height(), 0);
        env.advance(0.29);
        QVERIFY(!skeleton->isPlaceholderVisible());
        env.advance(0.01);
        QVERIFY(skeleton->isPlaceholderVisible());
        QVERIFY(skeleton->isShimmering());
        // For three rows the expected height is 16 * 2 + 3 * 28 + 2 * 12 = 140.
        QCOMPARE(skeleton->height(), 16 * 2 + 3 * 28 + 2 * 12);
        QCOMPARE(QAccessible::queryAccessibleInterface(skeleton)->text(QAccessible::Name),
                 QStringLiteral("Loading"));
        // The rows' first bars: 180, 140, 180.
        QCOMPARE(VTSkeleton::firstBarWidth(0), 180);
        QCOMPARE(VTSkeleton::firstBarWidth(1), 140);
        QCOMPARE(VTSkeleton::firstBarWidth(2), 180);
        QVERIFY(nearColor(pixelAt(&stage, skeleton->pos() + QPoint(16 + 14, 16 + 14)),
                          QColor::fromRgbF(0.972f * 0.9412f, 0.972f * 0.9529f, 0.972f * 0.9725f), 3));
        saveSnapshot(&stage, QStringLiteral("VTSkeleton-rows-light"));
        // 0.3 + 9.69 = 9.99 s, just short of the 10 s mark where the slow state begins.
        env.advance(9.69);
        QVERIFY(!skeleton->isSlow());
        env.advance(0.01);
        QVERIFY(skeleton->isSlow());
        QVERIFY(skeleton->slowNotice()->isVisible());
        QCOMPARE(skeleton->slowNotice()->findChild<VTText*>(QStringLiteral("slowText"))->text(),
                 QStringLiteral("Still loading\u2026"));
        QVERIFY(skeleton->retryButton()->isVisible());
        QCOMPARE(skeleton->retryButton()->title(), QStringLiteral("Try again"));
        QCOMPARE(skeleton->retryButton()->buttonStyle(), VTButton::Style::link);
        // One click runs the retry callback exactly once; the counter captured by reference shows
        // it.
        QTest::mouseClick(skeleton->retryButton(), Qt::LeftButton);
        QCOMPARE(retries, 1);
        saveSnapshot(&stage, QStringLiteral("VTSkeleton-slow-light"));
        // It never goes back.
        env.advance(60);
        QVERIFY(skeleton->isSlow());
    }

    // Hiding before the 0.3 s delay means the placeholder never appeared, and the pending timers
    // must be gone too.
    void skeletonRemovedEarlyShowedNothing() {
        TestUiEnv env;
        auto* skeleton = new VTSkeleton(2);
        Stage stage(skeleton, 0, QSize(400, 200));
        stage.show();
        env.advance(0.2);
        // The grab is taken before hiding, so it shows what a user saw during the delay.
        QImage before = stage.grab().toImage();
        QVERIFY(!skeleton->isPlaceholderVisible());
        stage.hide();
        QCOMPARE(env.scheduler().pendingCount(), 0);
        // What showed in those 0.2 seconds was the page alone.
        QVERIFY(nearColor(before.pixelColor(30, 30), AppTheme::background().resolved(), 1));
    }

    // Zero rows still makes a placeholder with the "Loading" name, and without a retry callback
    // there is no retry button at all, so retryButton() is null rather than hidden.
    void skeletonWithoutRowsOrRetry() {
        TestUiEnv env;
        auto* skeleton = new VTSkeleton(0);
        Stage stage(skeleton, 0, QSize(400, 200));
        stage.show();
        env.advance(0.3);
        QVERIFY(skeleton->isPlaceholderVisible());
        QCOMPARE(QAccessible::queryAccessibleInterface(skeleton)->text(QAccessible::Name),
                 QStringLiteral("Loading"));
        env.advance(9.7);
        QVERIFY(skeleton->isSlow());
        QVERIFY(!skeleton->retryButton());
    }

    // With reduced motion the rows appear on the same schedule but never shimmer and keep full
    // opacity.
    void skeletonStaysStillUnderReduceMotion() {
        TestUiEnv env;
        env.env().setReduceMotion(true);
        auto* skeleton = new VTSkeleton(2);
        Stage stage(skeleton, 0, QSize(400, 200));
        stage.show();
        env.advance(0.3);
        QVERIFY(skeleton->isPlaceholderVisible());
        QVERIFY(!skeleton->isShimmering());
        QCOMPARE(skeleton->rowsOpacity(), 1.0);
    }

    // Rules the rows pin down: visible seconds and minutes round up (0.4 s gives "0:01" or "1 s",
    // 61 s gives "2 min"); the clock style never shows hours (an hour is "60:00"); zero or
    // negative time is "Expired"; spoken text under 60 s is "less than a minute"; the warning
    // colour holds below 120 s, so 119 s warns and 120 s does not.
    void countdownTexts_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("visible");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<bool>("warning");
        const int words = int(VTCountdown::Style::words);
        const int clock = int(VTCountdown::Style::clock);
        QTest::addRow("0.4 s, clock") << clock << qint64(400) << "Expires in 0:01"
                                      << "Expires in less than a minute" << true;
        QTest::addRow("0.4 s, words") << words << qint64(400) << "Expires in 1 s"
                                      << "Expires in less than a minute" << true;
        QTest::addRow("deadline now") << words << qint64(0) << "Expired"
                                      << "Expired" << true;
        QTest::addRow("past") << clock << qint64(-5000) << "Expired"
                              << "Expired" << true;
        QTest::addRow("59 s") << words << qint64(59000) << "Expires in 59 s"
                              << "Expires in less than a minute" << true;
        QTest::addRow("60 s") << words << qint64(60000) << "Expires in 1 min"
                              << "Expires in 1 minutes" << true;
        QTest::addRow("61 s") << words << qint64(61000) << "Expires in 2 min"
                              << "Expires in 2 minutes" << true;
        QTest::addRow("119 s") << words << qint64(119000) << "Expires in 2 min"
                               << "Expires in 2 minutes" << true;
        QTest::addRow("120 s") << words << qint64(120000) << "Expires in 2 min"
                               << "Expires in 2 minutes" << false;
        QTest::addRow("121 s") << words << qint64(121000) << "Expires in 3 min"
                               << "Expires in 3 minutes" << false;
        QTest::addRow("4:59 clock") << clock << qint64(299000) << "Expires in 4:59"
                                    << "Expires in 5 minutes" << false;
        QTest::addRow("an hour, clock") << clock << qint64(3600000) << "Expires in 60:00"
                                        << "Expires in 60 minutes" << false;
    }
    // Each row builds a countdown from the scheduler's own "now", so the remaining time is exactly
    // the row's milliseconds.
    void countdownTexts() {
        QFETCH(int, style);
        QFETCH(qint64, ms);
        QFETCH(QString, visible);
        QFETCH(QString, spoken);
        QFETCH(bool, warning);
        TestUiEnv env;
        const QDateTime now = env.scheduler().now();
        VTCountdown countdown(now.addMSecs(ms), VTCountdown::Style(style), QStringLiteral("Expires in"));
        QCOMPARE(countdown.visibleText(now), visible);
        QCOMPARE(countdown.spokenText(now), spoken);
        QCOMPARE(countdown.color(now), warning ? AppTheme::statusWarning() : AppTheme::muted());
    }

    // Spoken minutes round up too, so 62 s reads "1:02" on screen but "2 minutes" to screen
    // readers; 62 s later the text reaches "Expired".
    void countdownTicksEverySecond() {
        TestUiEnv env;
        auto* countdown = new VTCountdown(env.scheduler().now().addSecs(62), VTCountdown::Style::clock,
                                          QStringLiteral("Code expires in"));
        Stage stage(countdown);
        stage.show();
        QCOMPARE(countdown->text()->text(), QStringLiteral("Code expires in 1:02"));
        QCOMPARE(countdown->text()->color(), AppTheme::statusWarning());
        QCOMPARE(QAccessible::queryAccessibleInterface(countdown)->text(QAccessible::Name),
                 QStringLiteral("Code expires in 2 minutes"));
        env.advance(1);
        QCOMPARE(countdown->text()->text(), QStringLiteral("Code expires in 1:01"));
        env.advance(61);
        QCOMPARE(countdown->text()->text(), QStringLiteral("Expired"));
        QCOMPARE(QAccessible::queryAccessibleInterface(countdown)->text(QAccessible::Name),
                 QStringLiteral("Expired"));
        // Hiding must cancel the per-second tick, leaving nothing scheduled.
        stage.hide();
        QCOMPARE(env.scheduler().pendingCount(), 0);
    }

    // An empty prefix still leaves the joining space, so both texts begin with a blank.
    void countdownEmptyPrefixKeepsTheBlank() {
        TestUiEnv env;
        const QDateTime now = env.scheduler().now();
        VTCountdown countdown(now.addSecs(30), VTCountdown::Style::words, {});
        QCOMPARE(countdown.visibleText(now), QStringLiteral(" 30 s"));
        QCOMPARE(countdown.spokenText(now), QStringLiteral(" less than a minute"));
    }

    // A click copies the text, marks the clipboard write as sensitive, swaps title and symbol to
    // the confirmation and announces "Copied" at priority 50.
    void copyButtonConfirmsAndResets() {
        TestUiEnv env;
        auto* button = new VTCopyButton(QStringLiteral("veltrune://pair?v=2&s=abc"),
                                        QStringLiteral("Copy pairing link"));
        Stage stage(button);
        stage.show();
        QCOMPARE(button->title(), QStringLiteral("Copy pairing link"));
        QCOMPARE(button->symbol(), QStringLiteral("doc.on.doc"));
        QCOMPARE(button->buttonStyle(), VTButton::Style::bordered);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(env.clipboard().text(), QStringLiteral("veltrune://pair?v=2&s=abc"));
        QVERIFY(env.clipboard().sensitive());
        QCOMPARE(button->title(), QStringLiteral("Copied"));
        QCOMPARE(button->symbol(), QStringLiteral("checkmark"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Copied"));
        QCOMPARE(env.announcements(), (QList<Announcement>{{QStringLiteral("Copied"), 50}}));
        // A second press 1.5 s later copies and announces again; the first reset still fires at 2 s.
        env.advance(1.5);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(env.clipboard().writes(), 2);
        QCOMPARE(env.announcements().size(), 2);
        env.advance(0.5);
        QCOMPARE(button->title(), QStringLiteral("Copy pairing link"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Copy pairing link"));
        env.advance(1.5);
        QCOMPARE(button->title(), QStringLiteral("Copy pairing link"));
    }

    // The title shown at rest and the text copied are kept apart, so changing one never touches
    // the other.
    void copyButtonKeepsWhatItCopiesApartFromItsTitle() {
        TestUiEnv env;
        auto* button =
            new VTCopyButton(QStringLiteral("veltrune://pair?v=2&s=abc"), QStringLiteral("Copy link"));
        Stage stage(button);
        stage.show();
        // A new title, through the button's own type or its base, is the title from then on.
        VTButton* asButton = button;
        asButton->setTitle(QStringLiteral("Copy pairing link"));
        QCOMPARE(button->title(), QStringLiteral("Copy pairing link"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Copy pairing link"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(env.clipboard().text(), QStringLiteral("veltrune://pair?v=2&s=abc"));
        QCOMPARE(button->title(), QStringLiteral("Copied"));
        env.advance(2);
        QCOMPARE(button->title(), QStringLiteral("Copy pairing link"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Copy pairing link"));
        // A title set while "Copied" shows takes over when the confirmation ends.
        QTest::mouseClick(button, Qt::LeftButton);
        // While the confirmation shows, a new title is only stored as the resting title and
        // appears when the two-second reset fires.
        button->setTitle(QStringLiteral("Copy the new link"));
        QCOMPARE(button->title(), QStringLiteral("Copied"));
        QCOMPARE(button->restingTitle(), QStringLiteral("Copy the new link"));
        env.advance(2);
        QCOMPARE(button->title(), QStringLiteral("Copy the new link"));
        // What is copied has its own setter, which leaves the title alone.
        button->setCopyText(QStringLiteral("veltrune://pair?v=2&s=def"));
        QCOMPARE(button->copyText(), QStringLiteral("veltrune://pair?v=2&s=def"));
        QCOMPARE(button->title(), QStringLiteral("Copy the new link"));
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(env.clipboard().text(), QStringLiteral("veltrune://pair?v=2&s=def"));
    }

    // The third constructor argument gives the prominent style here; the clear at exactly 60 s
    // happens with the two-argument constructor as well, as the tests below show.
    void copiedSecretsLeaveTheClipboardAfterAMinute() {
        TestUiEnv env;
        auto* button = new VTCopyButton(QStringLiteral("WXYZ-1234"), QStringLiteral("Copy code"), true);
        Stage stage(button);
        stage.show();
        QCOMPARE(button->buttonStyle(), VTButton::Style::borderedProminent);
        QTest::mouseClick(button, Qt::LeftButton);
        // 59.9 s keeps the copy and the next 0.1 s clears it, with exactly one clear recorded.
        env.advance(59.9);
        QCOMPARE(env.clipboard().text(), QStringLiteral("WXYZ-1234"));
        env.advance(0.1);
        QCOMPARE(env.clipboard().text(), QString());
        QCOMPARE(env.clipboard().clears(), 1);
    }

    // The clearing only removes what the button put there: text the user copied meanwhile survives
    // the minute and no clear is counted.
    void somethingElseOnTheClipboardStays() {
        TestUiEnv env;
        auto* button = new VTCopyButton(QStringLiteral("WXYZ-1234"), QStringLiteral("Copy code"));
        Stage stage(button);
        stage.show();
        QTest::mouseClick(button, Qt::LeftButton);
        env.clipboard().setText(QStringLiteral("the user's own text"), false);
        env.advance(60);
        QCOMPARE(env.clipboard().text(), QStringLiteral("the user's own text"));
        QCOMPARE(env.clipboard().clears(), 0);
        // A later copy of the same text restarts the minute.
        QTest::mouseClick(button, Qt::LeftButton);
        env.advance(30);
        QTest::mouseClick(button, Qt::LeftButton);
        env.advance(30);
        QCOMPARE(env.clipboard().text(), QStringLiteral("WXYZ-1234"));
        env.advance(30);
        QCOMPARE(env.clipboard().text(), QString());
    }

    // An empty copy text still overwrites the clipboard, leaving it empty, and still shows the
    // confirmation.
    void emptyTextStillConfirms() {
        TestUiEnv env;
        auto* button = new VTCopyButton({}, QStringLiteral("Copy"));
        Stage stage(button);
        stage.show();
        env.clipboard().setText(QStringLiteral("before"), false);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(env.clipboard().text(), QString());
        QCOMPARE(button->title(), QStringLiteral("Copied"));
    }

    // The stage ends with the block, yet the clear due 60 s after the copy still empties the
    // clipboard.
    void aButtonGoneBeforeTheMinuteStillClears() {
        TestUiEnv env;
        auto* button = new VTCopyButton(QStringLiteral("secret"), QStringLiteral("Copy"));
        {
            Stage stage(button);
            stage.show();
            QTest::mouseClick(button, Qt::LeftButton);
        }
        env.advance(60);
        QCOMPARE(env.clipboard().text(), QString());
    }
};

QTEST_MAIN(TimedComponentsTest)
#include "tst_TimedComponents.moc"
