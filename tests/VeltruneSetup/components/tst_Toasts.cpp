/*
 * Drives VTToastHost through ToastSlot, which stands in for the store: the host reads the current
 * toast through a getter, and clears it by writing an empty value through a setter. sync() makes
 * the host compare the store's toast with the one it shows; a toast with a new id gets a capsule,
 * an announcement at priority 50 and three seconds of its own, after which the host writes the
 * empty value back. Other tests check the host's behaviour when the store clears itself or the
 * screen goes away, the capsule's place and text fitting, the shadow and animation values, and the
 * mapping of announcement priorities.
 */
#include "VeltruneSetup/components/VTAnnounce.h"
#include "VeltruneSetup/components/VTRoleColors.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/VTToastHost.h"

#include "tests/VeltruneSetup/components/support/TestUiEnv.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// The store's side of the binding: the current toast, and how often it was written.
struct ToastSlot {
    std::optional<VTToastMessage> value;
    // Counts only writes of an empty value, meaning the times the host ended a toast; writes of a
    // toast do not count.
    int clears = 0;
};

struct Window {
    // Both lambdas hold the slot by reference, so the slot must outlive the window; each test
    // declares it first for that reason.
    explicit Window(ToastSlot& slot, QSize size = QSize(640, 420)) {
        content.resize(size);
        // The host is a child of content, so it goes away with content.
        host = new VTToastHost(
            &content, [&slot] { return slot.value; },
            [&slot](std::optional<VTToastMessage> v) {
                if (!v) ++slot.clears;
                slot.value = std::move(v);
            });
        content.show();
    }
    QWidget content;
    VTToastHost* host;
};

} // namespace

class ToastsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no toast the host has no capsule and announces nothing, yet it still covers the whole
    // content area and lets mouse events pass through to what lies under it.
    void noToastShowsNothing() {
        TestUiEnv env;
        ToastSlot slot;
        Window window(slot);
        QVERIFY(!window.host->capsule());
        QVERIFY(env.announcements().isEmpty());
        QVERIFY(window.host->testAttribute(Qt::WA_TransparentForMouseEvents));
        QCOMPARE(window.host->geometry(), window.content.rect());
    }

    // The toast is still in the store at 2.9 s and gone at 3.0 s, cleared once by the host, which
    // also drops its capsule.
    void toastLivesThreeSeconds() {
        TestUiEnv env;
        ToastSlot slot;
        Window window(slot);
        slot.value = VTToastMessage(QStringLiteral("Folder added"), QStringLiteral("folder.badge.plus"), VTRole::success);
        window.host->sync();
        QVERIFY(window.host->capsule());
        QCOMPARE(window.host->capsule()->toast().text, QStringLiteral("Folder added"));
        QCOMPARE(env.announcements(), (QList<Announcement>{{QStringLiteral("Folder added"), 50}}));
        env.advance(2.9);
        QVERIFY(slot.value);
        env.advance(0.1);
        QVERIFY(!slot.value);
        QCOMPARE(slot.clears, 1);
        QVERIFY(!window.host->capsule());
    }

    // Timeline: "First" at 0 s, "Second" at 1 s; at 3 s, the first toast's deadline, the second
    // stays, and it is cleared at 4 s, three seconds after it appeared.
    void aNewerToastReplacesAndGetsItsOwnTime() {
        TestUiEnv env;
        ToastSlot slot;
        Window window(slot);
        slot.value = VTToastMessage(QStringLiteral("First"), QStringLiteral("checkmark"), VTRole::success);
        window.host->sync();
        env.advance(1);
        slot.value = VTToastMessage(QStringLiteral("Second"), QStringLiteral("checkmark"), VTRole::info);
        const QUuid second = slot.value->id;
        window.host->sync();
        QCOMPARE(window.host->shownId(), std::optional<QUuid>(second));
        QCOMPARE(env.announcements().size(), 2);
        QCOMPARE(env.announcements().last().text, QStringLiteral("Second"));
        // The first toast's time (3 s) passes without touching the second.
        env.advance(2);
        QVERIFY(slot.value && slot.value->id == second);
        QCOMPARE(slot.clears, 0);
        env.advance(0.9);
        QVERIFY(slot.value);
        env.advance(0.1);
        QVERIFY(!slot.value);
        QCOMPARE(slot.clears, 1);
    }

    // Two toasts with the same text are different messages with different ids, so the second is
    // announced again and lives until 5 s, not 3 s.
    void sameTextIsStillANewToast() {
        TestUiEnv env;
        ToastSlot slot;
        Window window(slot);
        slot.value = VTToastMessage(QStringLiteral("Copied"), QStringLiteral("checkmark"), VTRole::success);
        window.host->sync();
        env.advance(2);
        slot.value = VTToastMessage(QStringLiteral("Copied"), QStringLiteral("checkmark"), VTRole::success);
        window.host->sync();
        QCOMPARE(env.announcements().size(), 2);
        env.advance(2.5);
        QVERIFY(slot.value);
        env.advance(0.5);
        QVERIFY(!slot.value);
    }

    // A second sync with an unchanged toast keeps the same capsule object, makes no new
    // announcement and keeps the original deadline, so the toast still ends at 3 s.
    void syncingTheSameToastAgainChangesNothing() {
        TestUiEnv env;
        ToastSlot slot;
        Window window(slot);
        slot.value = VTToastMessage(QStringLiteral("Saved"), QStringLiteral("checkmark"), VTRole::success);
        window.host->sync();
        VTToastCapsule* capsule = window.host->capsule();
        env.advance(1);
        window.host->sync();
        QCOMPARE(window.host->capsule(), capsule);
        QCOMPARE(env.announcements().size(), 1);
        env.advance(2);
        QVERIFY(!slot.value);
    }

    // When the store drops the toast itself, sync removes the capsule and cancels the timer, and
    // the host never writes a clear of its own.
    void theStoreClearingItselfEndsTheToastEarly() {
        TestUiEnv env;
        ToastSlot slot;
        Window window(slot);
        slot.value = VTToastMessage(QStringLiteral("Saved"), QStringLiteral("checkmark"), VTRole::success);
        window.host->sync();
        env.advance(1);
        slot.value.reset();
        window.host->sync();
        QVERIFY(!window.host->capsule());
        env.advance(5);
        QCOMPARE(slot.clears, 0);
        QCOMPARE(env.scheduler().pendingCount(), 0);
    }

    // Hiding the content at once writes the empty value back to the store and leaves nothing
    // scheduled.
    void leavingTheScreenClearsTheCurrentToast() {
        TestUiEnv env;
        ToastSlot slot;
        Window window(slot);
        slot.value = VTToastMessage(QStringLiteral("Saved"), QStringLiteral("checkmark"), VTRole::success);
        window.host->sync();
        env.advance(1);
        window.content.hide();
        QVERIFY(!slot.value);
        QCOMPARE(slot.clears, 1);
        QCOMPARE(env.scheduler().pendingCount(), 0);
    }

    void capsuleSitsAtTheBottomCentre() {
        TestUiEnv env;
        ToastSlot slot;
        Window window(slot);
        slot.value = VTToastMessage(QStringLiteral("Folder added"), QStringLiteral("folder.badge.plus"), VTRole::success);
        window.host->sync();
        VTToastCapsule* capsule = window.host->capsule();
        // capsuleRect() is in the capsule's own coordinates; moving it by pos() gives its place in
        // the content.
        const QRectF shape = capsule->capsuleRect().translated(capsule->pos());
        // The capsule's bottom edge sits 24 above the content's bottom and its centre within 1 of
        // the content's centre.
        QCOMPARE(int(window.content.height() - shape.bottom()), 24);
        QVERIFY(std::abs(shape.center().x() - window.content.width() / 2.0) <= 1);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(capsule);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Folder added"));
        // The capsule is read as one element named by its text, with no accessible children.
        QCOMPARE(iface->childCount(), 0);
        // Follows the window's size.
        window.content.resize(900, 500);
        QCOMPARE(int(window.content.height() - capsule->capsuleRect().translated(capsule->pos()).bottom()), 24);
    }

    // In a 360-wide window the capsule keeps 24 from each side, and the text wraps onto several
    // lines with nothing cut.
    void longTextWrapsInsideTheCapsule() {
        TestUiEnv env;
        ToastSlot slot;
        Window window(slot, QSize(360, 300));
        slot.value = VTToastMessage(QStringLiteral("Granted until 17:30 \u2014 this Mac limited it. ").repeated(3),
                                    QStringLiteral("cup.and.saucer"), VTRole::info);
        window.host->sync();
        VTToastCapsule* capsule = window.host->capsule();
        const QRectF shape = capsule->capsuleRect().translated(capsule->pos());
        QVERIFY(shape.left() >= 24 - 0.5);
        QVERIFY(shape.right() <= 360 - 24 + 0.5);
        auto* text = capsule->findChild<VTText*>();
        QVERIFY(text->linesForWidth(text->width()).size() > 1);
        QVERIFY(!text->isTruncated());
        saveSnapshot(&window.content, QStringLiteral("VTToastHost-long-light"));
    }

    // An oversized text must not push the capsule off the window: it keeps the 24 margin on all
    // four sides and the text ends in an ellipsis.
    void aVeryLongToastStaysInsideTheWindow() {
        TestUiEnv env;
        ToastSlot slot;
        Window window(slot, QSize(640, 420));
        // About 108,000 characters.
        const QString text = QStringLiteral("Veltrune could not finish because the agent answered at length. ").repeated(1700);
        slot.value = VTToastMessage(text, QStringLiteral("exclamationmark.triangle"), VTRole::warning);
        window.host->sync();
        VTToastCapsule* capsule = window.host->capsule();
        const QRectF shape = capsule->capsuleRect().translated(capsule->pos());
        // Within the window's margins on every side, 24 points above the bottom as always.
        QVERIFY2(shape.top() >= 24 - 0.5, qPrintable(QString::number(shape.top())));
        QVERIFY(shape.left() >= 24 - 0.5);
        QVERIFY(shape.right() <= 640 - 24 + 0.5);
        QCOMPARE(int(420 - shape.bottom()), 24);
        // The text is cut with "…" on its last line.
        auto* shown = capsule->findChild<VTText*>();
        QVERIFY(shown->isTruncated());
        const QStringList lines = shown->linesForWidth(shown->width());
        QVERIFY(lines.size() > 1);
        QVERIFY(lines.last().endsWith(QChar(0x2026)));
        QVERIFY(shown->height() >= shown->heightForWidth(shown->width()));
        // A smaller window takes the capsule down with it.
        window.content.resize(400, 200);
        const QRectF smaller = capsule->capsuleRect().translated(capsule->pos());
        QVERIFY(smaller.top() >= 24 - 0.5);
        QVERIFY(smaller.right() <= 400 - 24 + 0.5);
    }

    void shadowAndMotion_data() {
        QTest::addColumn<ColorScheme>("scheme");
        QTest::addRow("light") << ColorScheme::light;
        QTest::addRow("dark") << ColorScheme::dark;
    }
    // The shadow colour depends on the scheme; changeAnimation gives 280 ms OutCubic with movement
    // for false, and 120 ms Linear without movement for true.
    void shadowAndMotion() {
        QFETCH(ColorScheme, scheme);
        TestUiEnv env(scheme);
        ToastSlot slot;
        Window window(slot);
        slot.value = VTToastMessage(QStringLiteral("This Mac is shared again."), QStringLiteral("desktopcomputer"), VTRole::success);
        window.host->sync();
        const QColor shadow = window.host->capsule()->shadowColor();
        if (scheme == ColorScheme::dark) {
            QCOMPARE(shadow.rgb(), qRgb(0, 0, 0));
            QCOMPARE(qRound(shadow.alphaF() * 100), 45);
        } else {
            QCOMPARE(shadow.rgb(), qRgb(0x1A, 0x2B, 0x45));
            QCOMPARE(qRound(shadow.alphaF() * 100), 10);
        }
        QCOMPARE(VTToastHost::changeAnimation(false).durationMs, 280);
        QCOMPARE(VTToastHost::changeAnimation(false).curve, QEasingCurve::OutCubic);
        QVERIFY(VTToastHost::changeAnimation(false).moves);
        QCOMPARE(VTToastHost::changeAnimation(true).durationMs, 120);
        QCOMPARE(VTToastHost::changeAnimation(true).curve, QEasingCurve::Linear);
        QVERIFY(!VTToastHost::changeAnimation(true).moves);
        // The content is given the scheme's background so the snapshot shows the toast on the page
        // colour.
        window.content.setAutoFillBackground(true);
        QPalette palette;
        palette.setColor(QPalette::Window, AppTheme::background().resolve(scheme));
        window.content.setPalette(palette);
        saveSnapshot(&window.content, QStringLiteral("VTToastHost-%1").arg(scheme == ColorScheme::dark ? "dark" : "light"));
    }

    // High priority is recorded as 90, while toasts and copy confirmations record 50.
    void announcementsGoThroughTheEnvironment() {
        TestUiEnv env;
        VTAnnounce::post(QStringLiteral("That code didn't work."), AnnouncementPriority::high);
        QCOMPARE(env.announcements(), (QList<Announcement>{{QStringLiteral("That code didn't work."), 90}}));
    }
};

QTEST_MAIN(ToastsTest)
#include "tst_Toasts.moc"
