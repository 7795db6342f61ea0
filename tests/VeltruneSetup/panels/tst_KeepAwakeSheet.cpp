// The keep-awake sheet: presets and the custom range within this Mac's limits, clamping on
// appear, the end time, the request and when the sheet closes, and "Keep awake" staying off
// while no request could be sent.
#include "tests/VeltruneSetup/panels/PanelFixtures.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTField.h"
#include "VeltruneSetup/components/VTPendingLabel.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/KeepAwakeChoices.h"
#include "VeltruneSetup/panels/VTKeepAwakeSheet.h"
#include "VeltruneSetup/panels/VTStepUpHost.h"

#include <QAccessible>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QApplication>
#include <QTest>

#include <functional>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Path of the keep-awake request. lastKeepAwakeBody compares recorded request paths with it
// exactly, so a request sent to any other path is never taken for a keep-awake request.
const QString keepAwakePath = QStringLiteral("/v1/machines/machine-1/keep-awake");

// This Mac known to the service with the given limits (or no keep-awake view at all).
void arrange(ScreenHarness& h, std::optional<KeepAwakeView> view, bool machine = true) {
    // Every scenario signs in first. The machine and the operations view are then set separately,
    // so a test can leave either one out and check that the sheet refuses to ask.
    h.fixture.signIn();
    if (machine) {
        h.store().setMachine(thisMachine());
    }
    // With no view the store has no limits. The sheet then falls back to its full preset list and
    // the 1 to 720 minute custom range.
    if (view) {
        h.store().setOps(opsWith(*view));
    }
    // Settling lets the store changes reach the UI before the sheet is built, so the sheet reads
    // the final machine and limits when it appears.
    h.settle();
}

// The sheet opened over the harness window.
QPointer<VTKeepAwakeSheet> openSheet(ScreenHarness& h) {
    // A window the test showed itself is reused, as the step-up test does with its own host.
    // Otherwise an empty 800 by 600 window is shown, so the sheet always has a parent to be
    // window-modal over.
    if (!h.window()) {
        h.show(new QWidget, QSize(800, 600));
    }
    // The sheet is parented to the window and handed back as a QPointer. Tests can then see it
    // turn null once the sheet deletes itself on closing.
    auto* sheet = new VTKeepAwakeSheet(h.store(), h.window());
    sheet->open();
    // Settling after open lets the clamping and error clearing that happen on appear run before
    // any assertion.
    h.settle();
    return sheet;
}

// Collects the titles of visible preset chips in child order. A chip is recognised by a valid
// presetSeconds property; Custom appears in the expected lists, so it carries that property too.
QStringList chipTitles(QWidget* sheet) {
    QStringList titles;
    for (QAbstractButton* chip : sheet->findChildren<QAbstractButton*>()) {
        // Chips outside the limits are hidden rather than removed, so the visibility test is what
        // narrows the lists in limitsNarrowThePresets.
        if (chip->property("presetSeconds").isValid() && isShown(chip)) {
            titles.append(chip->text());
        }
    }
    return titles;
}

QStringList selectedChips(QWidget* sheet) {
    QStringList titles;
    for (QAbstractButton* chip : sheet->findChildren<QAbstractButton*>()) {
        // Unlike chipTitles, this ignores visibility. A hidden chip left checked would still be
        // reported, which is what limitsThatExcludeEveryPreset relies on to prove that nothing is
        // selected.
        if (chip->property("presetSeconds").isValid() && chip->isChecked()) {
            titles.append(chip->text());
        }
    }
    return titles;
}

// Builds the service's keep-awake reply with fixed limits of 1800 to 43200 seconds and both
// support flags set. kind decides granted or failed, and code is only used when there is no grant.
QByteArray answer(const QString& kind, const QString& grantedUntil,
                  std::optional<QString> code = std::nullopt) {
    // Without grantedUntil, the state carries only kind, observation time and the optional code,
    // as the failed replies with "power_source" need.
    JSONValue state =
        JSONValue::object({{QStringLiteral("kind"), kind},
                           {QStringLiteral("observedAt"), QStringLiteral("2025-03-04T05:06:07Z")},
                           {QStringLiteral("code"), JSONValue::optional(code)}});
    // A grant replaces the whole state: the code is dropped, and the grant carries the end time,
    // an armed scheduled wake and a reason.
    if (!grantedUntil.isEmpty()) {
        state =
            JSONValue::object({{QStringLiteral("kind"), kind},
                               {QStringLiteral("observedAt"), QStringLiteral("2025-03-04T05:06:07Z")},
                               {QStringLiteral("grant"),
                                JSONValue::object({{QStringLiteral("grantedUntil"), grantedUntil},
                                                   {QStringLiteral("scheduledWakeArmed"), true},
                                                   {QStringLiteral("reason"), QStringLiteral("note")}})}});
    }
    return JSONValue::object({{QStringLiteral("machineId"), QStringLiteral("machine-1")},
                              {QStringLiteral("revision"), QStringLiteral("rev-2")},
                              {QStringLiteral("state"), state},
                              {QStringLiteral("minDurationSeconds"), 1800},
                              {QStringLiteral("maxDurationSeconds"), 43200},
                              {QStringLiteral("keepAwakeSupported"), true},
                              {QStringLiteral("scheduledWakeSupported"), true}})
        .data();
}

// Walks the recorded requests from newest to oldest and parses the first one that goes to the
// keep-awake path and has a body. It returns nullopt when none was sent, which is how tests prove
// the sheet asked for nothing.
std::optional<QJsonObject> lastKeepAwakeBody(ScreenHarness& h) {
    for (auto it = h.fixture.transport().requests().rbegin(); it != h.fixture.transport().requests().rend();
         ++it) {
        if (it->url.path() == keepAwakePath && it->body) {
            // fromJson gives a null document for input that does not parse, and object() then
            // returns an empty object, not nullopt.
            return QJsonDocument::fromJson(*it->body).object();
        }
    }
    return std::nullopt;
}

} // namespace

class KeepAwakeSheetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void chipLabels_data() {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("label");
        QTest::addRow("30 min") << 1800 << QStringLiteral("30 min");
        QTest::addRow("1 h") << 3600 << QStringLiteral("1 h");
        QTest::addRow("12 h") << 43200 << QStringLiteral("12 h");
        // 5400 seconds is an hour and a half, and the label keeps only the whole hour.
        QTest::addRow("hours round down") << 5400 << QStringLiteral("1 h");
        // 119 seconds is one minute and 59 seconds, shown as "1 min": minutes truncate the same
        // way hours do.
        QTest::addRow("minutes round down") << 119 << QStringLiteral("1 min");
    }
    void chipLabels() {
        QFETCH(int, seconds);
        QFETCH(QString, label);
        // label is static, so the formatting is checked without a store or a sheet.
        QCOMPARE(VTKeepAwakeSheet::label(seconds), label);
    }

    void minuteRange_data() {
        QTest::addColumn<qint64>("minSeconds");
        QTest::addColumn<qint64>("maxSeconds");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<int>("highest");
        // 7200 / 60 = 120 and 43200 / 60 = 720, both exact.
        QTest::addRow("two to twelve hours") << qint64(7200) << qint64(43200) << 120 << 720;
        // 4000 / 60 = 66.67 and 5000 / 60 = 83.33, and both truncate to whole minutes.
        QTest::addRow("odd limits round down") << qint64(4000) << qint64(5000) << 66 << 83;
        // A zero minimum would give 0 minutes, but the range starts at 1 instead.
        QTest::addRow("no minimum is one minute") << qint64(0) << qint64(3600) << 1 << 60;
        // 10 and 50 seconds both truncate to 0 minutes. The lowest is still lifted to 1, leaving a
        // highest of 0 below it, which isEmpty reports.
        QTest::addRow("under a minute: empty") << qint64(10) << qint64(50) << 1 << 0;
    }
    void minuteRange() {
        QFETCH(qint64, minSeconds);
        QFETCH(qint64, maxSeconds);
        QFETCH(int, lowest);
        QFETCH(int, highest);
        const KeepAwakeMinuteRange range = keepAwakeMinuteRange(keepAwakeLimits(minSeconds, maxSeconds));
        QCOMPARE(range.lowest, lowest);
        QCOMPARE(range.highest, highest);
        // isEmpty is compared with highest < lowest instead of a fixed flag, so every row checks
        // it against its own numbers.
        QCOMPARE(range.isEmpty(), highest < lowest);
        // With no limits at all, the range is 1 to 720 minutes, that is, up to twelve hours.
        QCOMPARE(keepAwakeMinuteRange(std::nullopt), (KeepAwakeMinuteRange{1, 720}));
    }

    void canAsk_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("lowest");
        QTest::addColumn<bool>("machine");
        QTest::addColumn<bool>("view");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<bool>("allowed");
        // 3600 seconds is 60 minutes, inside 1 to 720, with a machine, a view and no running
        // request, so asking is allowed.
        QTest::addRow("an hour") << 3600 << 1 << true << true << false << true;
        // 60 minutes is under a lowest of 66, so asking is refused even though the chosen duration
        // is given in seconds.
        QTest::addRow("below the lowest minute") << 3600 << 66 << true << true << false << false;
        QTest::addRow("no machine: nothing would be sent") << 3600 << 1 << false << true << false << false;
        QTest::addRow("no view: nothing would be sent") << 3600 << 1 << true << false << false << false;
        QTest::addRow("busy") << 3600 << 1 << true << true << true << false;
        // A lowest of 721 above the highest of 720 makes the range empty, and no duration can be
        // asked for.
        QTest::addRow("no custom range at all") << 3600 << 721 << true << true << false << false;
    }
    void canAsk() {
        QFETCH(int, chosen);
        QFETCH(int, lowest);
        QFETCH(bool, machine);
        QFETCH(bool, view);
        QFETCH(bool, busy);
        QFETCH(bool, allowed);
        // machine and view stand for whether the store would actually send a request. Any false
        // flag, or a busy store, makes the answer false.
        QCOMPARE(keepAwakeCanAsk(chosen, KeepAwakeMinuteRange{lowest, 720}, machine, view, busy), allowed);
    }

    void withoutAViewSixPresetsAndNoRequest() {
        ScreenHarness h;
        arrange(h, std::nullopt);
        auto sheet = openSheet(h);
        QVERIFY(sheet->isVisible());
        // Window-modal: the sheet blocks only the window it opened over.
        QCOMPARE(sheet->windowModality(), Qt::WindowModal);
        // Without limits, all six presets show, followed by Custom.
        QCOMPARE(chipTitles(sheet), (QStringList{"30 min", "1 h", "2 h", "4 h", "8 h", "12 h", "Custom"}));
        // One hour is the preset chosen by default.
        QCOMPARE(selectedChips(sheet), QStringList{"1 h"});
        QCOMPARE(sheet->customRange(), (KeepAwakeMinuteRange{1, 720}));
        // The wake warning stays hidden when there is no view to report on.
        QVERIFY(!isShown(byObjectName<VTText>(sheet, QStringLiteral("wakeWarningText"))));
        // The store would send nothing: the sheet must not pretend it asked.
        auto* keepAwake = byObjectName<VTButton>(sheet, QStringLiteral("keepAwakeButton"));
        QVERIFY(!keepAwake->isEnabled());
        // Return would press the default button. Because that button is disabled, the sheet stays
        // open and no keep-awake body is recorded.
        pressKey(sheet, Qt::Key_Return);
        h.settle();
        QVERIFY(sheet && sheet->isVisible());
        QVERIFY(!lastKeepAwakeBody(h));
    }

    void withoutAMachineNoRequest() {
        ScreenHarness h;
        // Limits are present but no machine is set, which is the machine flag of keepAwakeCanAsk
        // seen from the sheet.
        arrange(h, keepAwakeLimits(1800, 43200), false);
        auto sheet = openSheet(h);
        QVERIFY(!byObjectName<VTButton>(sheet, QStringLiteral("keepAwakeButton"))->isEnabled());
    }

    void limitsNarrowThePresets() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(7200, 43200));
        auto sheet = openSheet(h);
        // With a 7200-second minimum, the 30 min and 1 h chips are hidden.
        QCOMPARE(chipTitles(sheet), (QStringList{"2 h", "4 h", "8 h", "12 h", "Custom"}));
        // The default 1 h is out of range, so the selection falls on 2 h.
        QCOMPARE(selectedChips(sheet), QStringList{"2 h"});
        QCOMPARE(sheet->customRange(), (KeepAwakeMinuteRange{120, 720}));
        // The custom minutes are clamped up to the lowest of 120 when the sheet appears.
        QCOMPARE(sheet->customMinutes(), 120);
        QVERIFY(byObjectName<VTButton>(sheet, QStringLiteral("keepAwakeButton"))->isEnabled());
    }

    void limitsThatExcludeEveryPreset() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(4000, 5000));
        auto sheet = openSheet(h);
        // 4000 to 5000 seconds lies between the 1 h and 2 h presets, so no preset fits and only
        // Custom shows.
        QCOMPARE(chipTitles(sheet), QStringList{"Custom"});
        QVERIFY(selectedChips(sheet).isEmpty());
        // The preset value stays 3600 although its chip is hidden and unchecked, which is why the
        // button is off until Custom is chosen.
        QCOMPARE(sheet->presetSeconds(), 3600);
        // The custom minutes are clamped down to the highest of 83 (5000 / 60, truncated).
        QCOMPARE(sheet->customMinutes(), 83);
        auto* keepAwake = byObjectName<VTButton>(sheet, QStringLiteral("keepAwakeButton"));
        QVERIFY(!keepAwake->isEnabled());
        click(button(sheet, QStringLiteral("Custom")));
        QVERIFY(keepAwake->isEnabled());
        // 83 × 60 = 4980 seconds, inside the 4000 to 5000 limits.
        QCOMPARE(sheet->chosen(), 83 * 60);
    }

    void aLowMaximumLowersTheCustomMinutes() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 3600));
        auto sheet = openSheet(h);
        // A maximum of 3600 seconds gives a highest of 60 minutes. The default custom 90 minutes,
        // seen in customStepsByQuarterHours, is lowered to it.
        QCOMPARE(sheet->customMinutes(), 60);
    }

    void noMinuteLeftDisablesTheCustomDuration() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(10, 50));
        auto sheet = openSheet(h);
        // 10 to 50 seconds leaves the range empty. With Custom chosen, the stepper buttons and
        // "Keep awake" are all disabled.
        click(button(sheet, QStringLiteral("Custom")));
        QVERIFY(!byObjectName<VTButton>(sheet, QStringLiteral("keepAwakeButton"))->isEnabled());
        QVERIFY(!byObjectName<VTButton>(sheet, QStringLiteral("incrementButton"))->isEnabled());
        QVERIFY(!byObjectName<VTButton>(sheet, QStringLiteral("decrementButton"))->isEnabled());
    }

    void customStepsByQuarterHours() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto sheet = openSheet(h);
        auto* stepper = byObjectName<QWidget>(sheet, QStringLiteral("customStepper"));
        // The stepper stays hidden until Custom is chosen.
        QVERIFY(!isShown(stepper));
        click(button(sheet, QStringLiteral("Custom")));
        QVERIFY(isShown(stepper));
        QCOMPARE(selectedChips(sheet), QStringList{"Custom"});
        // The custom duration starts at 90 minutes, shown as "1 h 30 min".
        QVERIFY(showsText(sheet, QStringLiteral("1 h 30 min")));
        // The stepper's accessible name carries the current value, so a screen reader hears the
        // duration and not just "Custom duration".
        QCOMPARE(stepper->accessibleName(), QStringLiteral("Custom duration, 1 h 30 min"));
        click(byObjectName<VTButton>(sheet, QStringLiteral("incrementButton")));
        // One increment adds a quarter hour: 90 + 15 = 105.
        QCOMPARE(sheet->customMinutes(), 105);
        QCOMPARE(stepper->accessibleName(), QStringLiteral("Custom duration, 1 h 45 min"));
        // Back to a preset and to Custom again: both choices kept.
        click(button(sheet, QStringLiteral("4 h")));
        // The 4 h preset is 14400 seconds, and chosen follows the preset while Custom is not
        // selected.
        QCOMPARE(sheet->chosen(), 14400);
        QVERIFY(!isShown(stepper));
        click(button(sheet, QStringLiteral("Custom")));
        // Back on Custom, chosen gives 105 × 60 = 6300 seconds, while presetSeconds still
        // remembers the 14400 of 4 h.
        QCOMPARE(sheet->chosen(), 105 * 60);
        QCOMPARE(sheet->presetSeconds(), 14400);
        h.settle();
        QCOMPARE(snapshotDialog(h, sheet, QStringLiteral("panels-keepawake-custom")).size(), 2);
    }

    void theEndTimeFollowsTheChoiceAndTheClock() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto sheet = openSheet(h);
        auto* end = byObjectName<VTText>(sheet, QStringLiteral("endTimeText"));
        // The clock stands at 05:06:07 UTC.
        QCOMPARE(end->text(), QStringLiteral("Until 06:06"));
        click(button(sheet, QStringLiteral("2 h")));
        // Two hours from 05:06 gives 07:06.
        QCOMPARE(end->text(), QStringLiteral("Until 07:06"));
        // Moving the clock by a minute updates the text with no new choice: 05:07 + 2 h = 07:07.
        h.advance(60);
        QCOMPARE(end->text(), QStringLiteral("Until 07:07"));
    }

    void aGrantedRequestClosesTheSheet() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto sheet = openSheet(h);
        // The reply is queued before the click, so the request is answered during the following
        // settle.
        h.fixture.transport().reply(200,
                                    answer(QStringLiteral("active"), QStringLiteral("2025-03-04T07:06:07Z")));
        click(button(sheet, QStringLiteral("2 h")));
        int result = -1;
        // The sheet is the connection's context, so the lambda goes away with the sheet after it
        // has reported the result.
        connect(sheet, &QDialog::finished, sheet, [&result](int code) { result = code; });
        click(byObjectName<VTButton>(sheet, QStringLiteral("keepAwakeButton")));
        h.settle();
        const auto body = lastKeepAwakeBody(h);
        QVERIFY(body);
        // The 2 h chip is sent as 7200 seconds.
        QCOMPARE(body->value(QStringLiteral("durationSeconds")).toInt(), 7200);
        // An empty note: the store's own reason.
        QCOMPARE(body->value(QStringLiteral("reason")).toString(),
                 QStringLiteral("From Veltrune on Ada's MacBook Pro"));
        // Granted closes the sheet as Accepted, and the null QPointer shows the sheet was deleted,
        // not just hidden.
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(!sheet);
    }

    void theNoteIsSentAsTyped() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto sheet = openSheet(h);
        auto* note = byObjectName<VTField>(sheet, QStringLiteral("noteField"));
        // The note field stays hidden until its disclosure is opened.
        QVERIFY(!isShown(note));
        click(byObjectName<QAbstractButton>(sheet, QStringLiteral("noteToggle")));
        QVERIFY(isShown(note));
        // The prompt shows the default reason, the same text that is sent when the note stays
        // empty.
        QCOMPARE(note->prompt(), QStringLiteral("From Veltrune on Ada's MacBook Pro"));
        QVERIFY(showsText(sheet, QStringLiteral("Shown in the audit log.")));
        typeText(note->input(), QStringLiteral("Overnight build"));
        h.settle();
        QCOMPARE(snapshotDialog(h, sheet, QStringLiteral("panels-keepawake-note")).size(), 2);
        // The reply is queued before Return, so the grant arrives and closes the sheet during
        // settle.
        h.fixture.transport().reply(200,
                                    answer(QStringLiteral("active"), QStringLiteral("2025-03-04T06:06:07Z")));
        // Return in the note asks, as the default button.
        pressKey(note->input(), Qt::Key_Return);
        h.settle();
        // The typed text replaces the default reason in the body.
        QCOMPARE(lastKeepAwakeBody(h)->value(QStringLiteral("reason")).toString(),
                 QStringLiteral("Overnight build"));
        QVERIFY(!sheet);
    }

    void aFailedStateKeepsTheSheetOpen() {
        ScreenHarness h;
        // With the third limit argument false, the sheet shows the warning that the Mac cannot be
        // woken.
        arrange(h, keepAwakeLimits(1800, 43200, false));
        auto sheet = openSheet(h);
        QVERIFY(showsText(
            sheet, QStringLiteral("If it sleeps anyway, Veltrune can't wake it until someone opens it.")));
        // The HTTP status is 200. The failure comes from the state's kind and code, not from the
        // transport.
        h.fixture.transport().reply(
            200, answer(QStringLiteral("failed"), QString(), QStringLiteral("power_source")));
        click(byObjectName<VTButton>(sheet, QStringLiteral("keepAwakeButton")));
        h.settle();
        // A failed state leaves the sheet open, with the error recorded under the keep-awake area
        // and shown inside it.
        QVERIFY(sheet);
        QVERIFY(sheet->isVisible());
        QVERIFY(h.store().error(StoreArea::keepAwake));
        QVERIFY(showsText(sheet, QStringLiteral("Couldn't keep awake.")));
        QCOMPARE(snapshotDialog(h, sheet, QStringLiteral("panels-keepawake-failed")).size(), 2);
    }

    // Asked from the keyboard and failed: the error is spoken as it appears, and the focus is
    // still on a control of the sheet that can take it.
    void theFailureIsSpokenAndTheFocusStaysInTheSheet() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200, false));
        auto sheet = openSheet(h);
        // The sheet must be the active window before setting the focus and sending keys have any
        // effect.
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        auto* ask = byObjectName<VTButton>(sheet, QStringLiteral("keepAwakeButton"));
        // The Tab focus reason makes the focus look like it came from the keyboard, as the
        // scenario requires.
        ask->setFocus(Qt::TabFocusReason);
        // Earlier announcements are cleared, so the search below only sees what this failure
        // produced.
        h.ui().announcements().clear();
        h.fixture.transport().reply(
            200, answer(QStringLiteral("failed"), QString(), QStringLiteral("power_source")));
        // Space presses the focused button, as a keyboard user would.
        QTest::keyClick(ask, Qt::Key_Space);
        h.settle();
        h.settle();
        QVERIFY(showsText(sheet, QStringLiteral("Couldn't keep awake.")));
        const auto said = std::find_if(h.ui().announcements().begin(), h.ui().announcements().end(),
                                       [](const Announcement& a) { return a.text.startsWith(QStringLiteral("Couldn't keep awake.")); });
        QVERIFY(said != h.ui().announcements().end());
        QCOMPARE(said->priority, AnnouncementPriority::high);
        QWidget* focus = QApplication::focusWidget();
        // The focus must land on a visible, enabled control inside the sheet. A disabled "Keep
        // awake" that kept the focus would fail this.
        QVERIFY(focus && focus->isVisible() && focus->isEnabled() && sheet->isAncestorOf(focus));
    }

    void theErrorIsClearedWhenTheSheetAppears() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        // The error is set before the sheet exists.
        h.store().setErrors(
            {{StoreArea::keepAwake, ErrorCopy{QStringLiteral("Couldn't keep awake."), std::nullopt,
                                              ErrorCopy::Fix::tryAgain, std::nullopt, false}}});
        auto sheet = openSheet(h);
        // Opening the sheet clears the error in the store itself, not only in what the sheet
        // displays.
        QVERIFY(!h.store().error(StoreArea::keepAwake));
        QVERIFY(!showsText(sheet, QStringLiteral("Couldn't keep awake.")));
    }

    void whileAskingThePendingLabelShows() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto sheet = openSheet(h);
        // The activity is set on the store directly, with no request, to hold the sheet in its
        // asking state.
        h.store().setActivities({StoreActivity::keepAwake});
        h.settle();
        auto* pending = byObjectName<VTPendingLabel>(sheet, QStringLiteral("askingLabel"));
        QVERIFY(pending && isShown(pending));
        // The pending text names this machine and ends with an ellipsis.
        QCOMPARE(pending->shownText(), QStringLiteral("Asking Ada's MacBook Pro\u2026"));
        // "Keep awake" is disabled while the store is busy with a keep-awake request.
        QVERIFY(!byObjectName<VTButton>(sheet, QStringLiteral("keepAwakeButton"))->isEnabled());
        QCOMPARE(snapshotDialog(h, sheet, QStringLiteral("panels-keepawake-asking")).size(), 2);
        h.store().setActivities({});
        h.settle();
        // When the activity ends, the label is gone from the sheet, not merely hidden:
        // byObjectName finds nothing.
        QVERIFY(!byObjectName<VTPendingLabel>(sheet, QStringLiteral("askingLabel")));
    }

    void cancelLeavesARunningRequestToTheStore() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto sheet = openSheet(h);
        // The extra reply arguments keep the answer back, so the request is still running after
        // settle, as the isBusy check confirms.
        h.fixture.transport().reply(
            200, answer(QStringLiteral("active"), QStringLiteral("2025-03-04T06:06:07Z")), {}, 5);
        click(byObjectName<VTButton>(sheet, QStringLiteral("keepAwakeButton")));
        h.settle();
        QVERIFY(h.store().isBusy(StoreActivity::keepAwake));
        int result = -1;
        connect(sheet, &QDialog::finished, sheet, [&result](int code) { result = code; });
        // Escape rejects the sheet while the request is still running.
        pressKey(sheet, Qt::Key_Escape);
        h.settle();
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(!sheet);
        // The store's request outlives the sheet: cancelling closes the sheet without ending the
        // keep-awake activity.
        QVERIFY(h.store().isBusy(StoreActivity::keepAwake));
    }

    void theSheetHostsTheStepUp() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto* window = new QWidget;
        // A window-level step-up host is registered before the sheet opens.
        auto* windowHost = new VTStepUpHost(h.store(), window);
        h.show(window, QSize(800, 600));
        auto sheet = openSheet(h);
        // Hosts are listed in registration order, so the sheet's host comes after the window's.
        QCOMPARE(h.store().stepUpHosts(), (QList<QUuid>{windowHost->id(), sheet->stepUpHost()->id()}));
        h.store().setStepUp(promptFor({QStringLiteral("password")}));
        h.settle();
        // The prompt goes to the sheet's host, the one registered last, and the window's host gets
        // no dialog.
        QVERIFY(sheet->stepUpHost()->dialog());
        QVERIFY(!windowHost->dialog());
        QCOMPARE(
            snapshotDialog(h, sheet->stepUpHost()->dialog(), QStringLiteral("panels-stepup-dialog")).size(),
            2);
        // Rejecting the sheet unregisters its host, and the open prompt moves back to the window's
        // host.
        sheet->reject();
        h.settle();
        QCOMPARE(h.store().stepUpHosts(), QList<QUuid>{windowHost->id()});
        QVERIFY(windowHost->dialog());
    }

    void snapshots() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto sheet = openSheet(h);
        QCOMPARE(snapshotDialog(h, sheet, QStringLiteral("panels-keepawake")).size(), 2);
    }

    // Fixed 440 wide whatever the name and while asking; the texts wrap and the height follows
    // the content, so "Cancel" and "Keep awake" stay inside.
    void fixedWidthWithLongNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("asking");
        QTest::addColumn<QString>("picture");
        const QString long93 = QStringLiteral("Ada's MacBook Pro in the studio upstairs, next to the window that looks out over the harbour");
        // "Workstation " is 12 characters, and ten repeats make 120.
        const QString long120 = QString(QStringLiteral("Workstation ")).repeated(10);
        QTest::addRow("short") << QStringLiteral("Ada's MacBook Pro") << false << QString();
        QTest::addRow("short, asking") << QStringLiteral("Ada's MacBook Pro") << true << QString();
        // Only the two 93-character rows save pictures; the others only check the geometry.
        QTest::addRow("93 characters") << long93 << false << QStringLiteral("panels-keepawake-long-name");
        QTest::addRow("93 characters, asking") << long93 << true << QStringLiteral("panels-keepawake-long-name-asking");
        QTest::addRow("120 characters") << long120 << false << QString();
    }
    void fixedWidthWithLongNames() {
        QFETCH(QString, name);
        QFETCH(bool, asking);
        QFETCH(QString, picture);
        ScreenHarness h;
        h.fixture.signIn();
        // The machine itself is renamed, so the title and the asking label both use the long name.
        MachineView machine = thisMachine();
        machine.name = name;
        h.store().setMachine(machine);
        h.store().setOps(opsWith(keepAwakeLimits(1800, 43200)));
        h.settle();
        auto sheet = openSheet(h);
        if (asking) {
            h.store().setActivities({StoreActivity::keepAwake});
            h.settle();
        }
        // Processing events lets layout finish, so the width and height below are the final ones.
        QCoreApplication::processEvents();
        QCOMPARE(sheet->width(), 440);
        auto* title = byObjectName<VTText>(sheet, QStringLiteral("keepAwakeTitleText"));
        QVERIFY(!title->isTruncated());
        for (const char* objectName : {"cancelButton", "keepAwakeButton"}) {
            auto* button = byObjectName<VTButton>(sheet, QString::fromLatin1(objectName));
            // Each button's rectangle is mapped into sheet coordinates and must lie wholly inside
            // the sheet.
            const QRect inSheet(button->mapTo(sheet, QPoint(0, 0)), button->size());
            QVERIFY2(sheet->rect().contains(inSheet), objectName);
        }
        // The height is what the content needs at that width: the lowest part ends at the
        // sheet's 24-point padding, neither cut nor followed by empty space.
        int lowest = 0;
        // Finds the lowest bottom edge among shown descendants. Child windows, such as a step-up
        // dialog, are left out because they are not laid out in the sheet.
        for (QWidget* child : sheet->findChildren<QWidget*>()) {
            if (isShown(child) && !child->isWindow()) {
                lowest = std::max(lowest, child->mapTo(sheet.data(), QPoint(0, child->height())).y());
            }
        }
        // The gap must be 24 to 26 points, which allows two points of rounding on the padding.
        QVERIFY2(sheet->height() - lowest >= 24 && sheet->height() - lowest <= 26,
                 qPrintable(QStringLiteral("%1 tall, content to %2").arg(sheet->height()).arg(lowest)));
        if (!picture.isEmpty()) {
            QCOMPARE(snapshotDialog(h, sheet, picture).size(), 2);
        }
    }

    // Opening the note's disclosure changes the height, not the width.
    void theNoteGrowsTheSheetDownwards() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto sheet = openSheet(h);
        // The height is taken with the note closed, for comparison after opening it.
        const int closed = sheet->height();
        // click() runs the toggle without a mouse event, and settling lets the resize happen.
        byObjectName<QAbstractButton>(sheet, QStringLiteral("noteToggle"))->click();
        h.settle();
        QCoreApplication::processEvents();
        QCOMPARE(sheet->width(), 440);
        QVERIFY(sheet->height() > closed);
    }

    // The chips are buttons, the chosen one selected; their press action chooses as a click does.
    void chipsAreSelectableButtons() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto sheet = openSheet(h);
        // Chip object names carry their seconds, so chip3600 is the 1 h chip.
        auto* hour = byObjectName<QAbstractButton>(sheet, QStringLiteral("chip3600"));
        auto* half = byObjectName<QAbstractButton>(sheet, QStringLiteral("chip1800"));
        QAccessibleInterface* hourAccessible = QAccessible::queryAccessibleInterface(hour);
        QAccessibleInterface* halfAccessible = QAccessible::queryAccessibleInterface(half);
        QCOMPARE(hourAccessible->role(), QAccessible::Button);
        QCOMPARE(hourAccessible->text(QAccessible::Name), QStringLiteral("1 h"));
        QVERIFY(hourAccessible->state().selected);
        // The chips are not checkable, so selection is exposed only through the selected state.
        QVERIFY(!hourAccessible->state().checkable);
        QVERIFY(!halfAccessible->state().selected);
        // The accessible press action chooses 30 min exactly as a click would.
        halfAccessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        h.settle();
        QCOMPARE(sheet->presetSeconds(), 1800);
        QVERIFY(halfAccessible->state().selected);
        QVERIFY(!hourAccessible->state().selected);
        // "Add a note" is a disclosure.
        QAccessibleInterface* note =
            QAccessible::queryAccessibleInterface(byObjectName<QAbstractButton>(sheet, QStringLiteral("noteToggle")));
        QCOMPARE(note->role(), QAccessible::Button);
        // While the note is closed, the disclosure reports itself expandable and collapsed.
        QVERIFY(note->state().expandable && note->state().collapsed && !note->state().expanded);
    }

    // The chosen chip has the first focus (not "Add a note"); Tab then follows the reading order,
    // which the accessible tree follows too.
    void focusAndTabOrderFollowTheReading() {
        ScreenHarness h;
        arrange(h, keepAwakeLimits(1800, 43200));
        auto sheet = openSheet(h);
        sheet->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(sheet));
        // The chosen chip, 1 h, gets the first focus.
        QCOMPARE(sheet->focusWidget(), byObjectName<QWidget>(sheet, QStringLiteral("chip3600")));
        QStringList order;
        // Twelve Tabs are recorded, but only the first eight are checked, so where the order goes
        // after "Keep awake" is left open.
        for (int i = 0; i < 12; ++i) {
            QTest::keyClick(sheet->focusWidget(), Qt::Key_Tab);
            order.append(sheet->focusWidget()->objectName());
        }
        const QString joined = order.join(QLatin1Char(' '));
        // Tab moves forward from 1 h, so the 30 min chip before it is not in the list.
        QVERIFY2(joined.startsWith(QStringLiteral("chip7200 chip14400 chip28800 chip43200 customChip noteToggle cancelButton keepAwakeButton")),
                 qPrintable(joined));
        // The accessible tree reads the chips before the buttons.
        QStringList spoken;
        // A depth-first walk collects button names in tree order, which is the order a screen
        // reader reads them.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
            for (int i = 0; i < node->childCount(); ++i) {
                QAccessibleInterface* child = node->child(i);
                if (!child) continue;
                if (child->role() == QAccessible::Button) spoken.append(child->text(QAccessible::Name));
                walk(child);
            }
        };
        walk(QAccessible::queryAccessibleInterface(sheet));
        // Custom must be read before Cancel.
        QVERIFY2(spoken.indexOf(QStringLiteral("Custom")) < spoken.indexOf(QStringLiteral("Cancel")), qPrintable(spoken.join(QLatin1Char('|'))));
    }
};

// QTEST_MAIN creates the QApplication that the widgets need and runs every private slot as a test.
QTEST_MAIN(KeepAwakeSheetTest)
#include "tst_KeepAwakeSheet.moc"
