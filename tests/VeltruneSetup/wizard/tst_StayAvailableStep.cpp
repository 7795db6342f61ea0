// The staying-available step: the notifications switch and its loading and error states, the
// keep-awake row with its gate and sheet, the energy row's settings shortcut, and the way on.
#include "tests/VeltruneSetup/wizard/ThisMacTestData.h"
#include "tests/hosted/store/notifications/NotificationAnswers.h"
#include "tests/support/Latch.h"
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTInlineError.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTSwitch.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/panels/VTKeepAwakeSheet.h"
#include "VeltruneSetup/wizard/AvailabilityPanel.h"
#include "VeltruneSetup/wizard/AvailabilityPresenter.h"
#include "VeltruneSetup/wizard/StayAvailableStep.h"
#include "VeltruneSetup/wizard/WizardStepTransition.h"
#include "VeltruneSetup/wizard/WizardStepStage.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/format/VTTime.h"
#include "hosted/records/MachineOpsView.h"
#include "hosted/status/VTStatus.h"
#include "platform/SystemSettingsOpener.h"

#include <QCoreApplication>
#include <QDialog>
#include <QApplication>
#include <QTest>

#include <deque>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::notifications;

namespace {

// 2025-03-04 05:06:07 UTC, where the components' test clock starts.
QDateTime referenceNow() {
    // StepHarness sets the test clock to this instant, and every timestamp in machine() and ops()
    // is an offset from it. Relative labels such as the keep-awake deadline are therefore computed
    // against the same moment the clock reports.
    return QDateTime(QDate(2025, 3, 4), QTime(5, 6, 7), Qt::UTC);
}

// A hosted transport whose answers come in order, each one held back until its latch opens
// (when it has one), so a test can look at the screen while a request is outstanding.
class HeldTransport : public HTTPTransport {
public:
    // One queued answer: the status and body handed back for the next request, and an optional
    // latch. When the latch is present, send suspends on it until the test opens the Latch that
    // answer() returned.
    struct Step {
        int status;
        QByteArray body;
        std::optional<Latch> latch;
    };
    // Lives outside the transport because HostedAPI takes ownership of the transport. The harness
    // keeps its own shared_ptr to queue answers and read the recorded requests afterwards.
    struct Shared {
        std::deque<Step> steps;
        QStringList requests;
    };

    explicit HeldTransport(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    // Answers are taken strictly first in, first out, whatever the request's path. The request is
    // recorded as "METHOD /path" before anything else, so an unexpected request still shows up in
    // requests before the throw.
    QCoro::Task<Result> send(URLRequest request, CancelToken token) override {
        // The local copy of the shared pointer lives in the coroutine frame, so the queue and the
        // request list stay alive across the co_await even if the transport is destroyed
        // meanwhile.
        const std::shared_ptr<Shared> shared = m_shared;
        shared->requests << request.method + QLatin1Char(' ') + request.url.path();
        // A request with nothing queued fails at once instead of waiting forever. Tests that queue
        // no answer rely on this, along with requests.isEmpty(), to prove that no request was
        // sent.
        if (shared->steps.empty()) {
            throw std::logic_error("HeldTransport: no answer for " + request.url.path().toStdString());
        }
        // The step is copied out before it is popped, so its latch is still at hand after the
        // queue has moved on.
        const Step step = shared->steps.front();
        shared->steps.pop_front();
        if (step.latch) {
            co_await step.latch->wait();
        }
        // Checked only after any held wait, so a request that was cancelled while held throws
        // instead of delivering its answer.
        token.throwIfCancelled();
        co_return Result{step.body, HTTPURLResponse{step.status, request.url, {}}};
    }

private:
    std::shared_ptr<Shared> m_shared;
};

// The desktop's power settings, counted.
class RecordingSettingsOpener : public SystemSettingsOpener {
public:
    // present decides both available() and the result of openEnergySettings. opened counts every
    // call, even when present is false.
    bool present = true;
    int opened = 0;
    bool available() const override { return present; }
    bool openEnergySettings() override {
        ++opened;
        return present;
    }
};

// The step over a signed-in store whose hosted service answers through a HeldTransport.
struct StepHarness {
    // Declared before h, so it already exists when the constructor hands it to the new transport.
    std::shared_ptr<HeldTransport::Shared> hosted = std::make_shared<HeldTransport::Shared>();
    ScreenHarness h;

    // The clock is set before the API is built, because the API receives the clock's function. The
    // default API is then replaced by one that talks to the held transport, and only after that is
    // the store signed in.
    StepHarness() {
        h.fixture.clock.set(referenceNow());
        h.fixture.api = std::make_shared<HostedAPI>(QUrl(QStringLiteral("https://api.example.test")),
                                                    std::make_unique<HeldTransport>(hosted), h.fixture.vault,
                                                    h.fixture.defaults, h.fixture.clock.function());
        h.fixture.signIn();
    }

    TestStore& store() { return h.store(); }
    // Queues the next answer; with `held` it waits until the returned latch opens.
    Latch answer(int status, const QByteArray& body, bool held = false) {
        Latch latch;
        hosted->steps.push_back({status, body, held ? std::optional(latch) : std::nullopt});
        return latch;
    }
    // A fixed 744×900 window keeps layout checks and snapshots comparable from run to run.
    StayAvailableStep* show() {
        auto* step = new StayAvailableStep(store());
        h.show(step, QSize(744, 900));
        return step;
    }
    // Looked up by object name on each call, so it finds the panel of whichever step the window
    // currently shows, including one built by a WizardStepStage.
    AvailabilityPanel* panel() {
        return byObjectName<AvailabilityPanel>(h.window(), QStringLiteral("availabilityPanel"));
    }
};

// Defaults to a connected Mac. The gate and subtitle tests pass credential_unavailable or
// credential_rejected instead.
LocalAgentStatus sharedLocal(const QString& connectivity = QStringLiteral("connected")) {
    return thismac::enrolledLocal(connectivity);
}

// lastSeenAt is one minute before the reference time, so the machine looks freshly seen by the
// test clock.
MachineView machine(const QString& availability) {
    MachineView view = thismac::thisMachine(thismac::macName, availability);
    view.lastSeenAt = VTTime::iso(referenceNow().addSecs(-60));
    return view;
}

// This Mac's operations record with its keep-awake view.
MachineOpsView ops(bool supported = true, bool active = false) {
    // Keep-awake limits are 15×60 = 900 s and 12×3600 = 43200 s; the latter matches the "up to 12
    // hours" copy checked in titlesAndSections. observedAt is 120 s before the reference time.
    MachineOpsView value;
    value.telemetry.machineId = QStringLiteral("machine-1");
    value.keepAwake.machineId = QStringLiteral("machine-1");
    value.keepAwake.keepAwakeSupported = supported;
    value.keepAwake.minDurationSeconds = 15 * 60;
    value.keepAwake.maxDurationSeconds = 12 * 3600;
    value.keepAwake.state.kind = active ? QStringLiteral("active") : QStringLiteral("inactive");
    value.keepAwake.state.observedAt = VTTime::iso(referenceNow().addSecs(-120));
    // Only an active record carries a grant, ending 2×3600 = 7200 s after the reference time.
    // keepAwakeSubtitle uses its label.
    if (active) {
        KeepAwakeGrant grant;
        grant.grantedUntil = VTTime::iso(referenceNow().addSecs(2 * 3600));
        grant.reason = QStringLiteral("Long test run");
        value.keepAwake.state.grant = grant;
    }
    return value;
}

// Settings that tell about all three availability kinds, each on or off.
NotificationSettingsSummary availabilitySettings(bool on, const QString& revision = QStringLiteral("r1")) {
    // The revision lets a test see which answer the store took last: r1 by default, r2 and r3
    // after the saves in switchFollowsTheStore. session.waiting is also listed as supported, so
    // availability is not the only supported kind.
    return settings(true, {preference(offline, on), preference(asleep, on), preference(online, on)},
                    {offline, asleep, online, QStringLiteral("session.waiting")}, revision);
}

// A shared, online Mac with its keep-awake record.
void healthyMac(TestStore& store, bool keepAwakeActive = false) {
    // Supplies every input the keep-awake gate reads: a connected local agent, an online machine,
    // and a supported record. The result is the gate's open case.
    store.setLocal(sharedLocal());
    store.setMachine(machine(QStringLiteral("online")));
    store.setOps(ops(true, keepAwakeActive));
    store.setConnection(ConnectionState::online);
}

VTSwitch* availabilitySwitch(QWidget* root) {
    return byObjectName<VTSwitch>(root, QStringLiteral("availabilitySwitch"));
}

// Widgets removed with deleteLater, such as a closed sheet, are destroyed only when the
// DeferredDelete events are sent. The test's QPointer reads null only after that.
void deliverDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

} // namespace

class StayAvailableStepTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function, so every step built in that test reaches this recording
    // opener. cleanup uninstalls it and resets both the count and the present flag, so one test's
    // opened calls or present = false never carry into the next.
    void init() { SystemSettingsOpener::install(&m_opener); }
    void cleanup() {
        SystemSettingsOpener::install(nullptr);
        m_opener = RecordingSettingsOpener();
    }

    // Fully loaded, so every section's copy is on screen at once.
    void titlesAndSections() {
        StepHarness s;
        healthyMac(s.store());
        s.store().setNotificationSettings(availabilitySettings(true));
        s.show();
        QWidget* w = s.h.window();
        for (const char* text :
             {"Stay available while you're away", "Choose how this Mac keeps working when you're not at it.",
              "Tell my phone when this Mac goes offline or to sleep", "And again when it's back.",
              "Your phone shows these when Veltrune notifications are on in the Veltrune app.",
              "Keep this Mac awake now",
              "When you're away, your phone can keep this Mac awake for up to 12 hours at a time.",
              "Sleep settings", "Open System Settings to choose when this Mac sleeps.",
              "On a desktop Mac, also turn on “Prevent automatic sleeping when the display is off”."}) {
            QVERIFY2(showsText(w, QString::fromUtf8(text)), text);
        }
        // The button found by its visible text must be the one carrying the keepAwakeButton object
        // name.
        QCOMPARE(button(w, QStringLiteral("Keep awake…"))->objectName(), QStringLiteral("keepAwakeButton"));
        QVERIFY(isShown(button(w, QStringLiteral("Open Settings"))));
        QCOMPARE(availabilitySwitch(w)->accessibleName(),
                 QStringLiteral("Tell my phone when this Mac goes offline or to sleep"));
        // The switch is found under its own accessible name, so assistive tools announce it with
        // the row's title.
        QVERIFY(allByAccessibleName(w, QStringLiteral("Tell my phone when this Mac goes offline or to sleep"))
                    .contains(availabilitySwitch(w)));
        // Without a problem the card takes no space; the step's own error slot is the panel's.
        QVERIFY(!isShown(byObjectName<QWidget>(w, QStringLiteral("connectionProblemCard"))));
        QVERIFY(!isShown(s.panel()->notificationsError()));
    }

    // keepAwakeGate, first match wins; the section is left out where the gate would hide it.
    void keepAwakeGate_data() {
        // QTest columns use plain types here. record is 0 for none, 1 for supported and 2 for
        // unsupported. kind holds a VTGate::Kind cast to int.
        QTest::addColumn<QString>("connectivity");
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("availability");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("reason");
        const int none = 0, supported = 1, unsupported = 2;
        const int open = int(VTGate::Kind::open), hidden = int(VTGate::Kind::hidden),
                  blocked = int(VTGate::Kind::blocked);
        // Without a record, connectivity alone picks the reason, and the availability is not
        // consulted. The rejected row even has no machine, yet is still blocked with its own
        // reason.
        QTest::addRow("no record yet") << QString() << none << QStringLiteral("online") << blocked
                                       << QStringLiteral("Waiting for this Mac to report in.");
        QTest::addRow("no record, credential unavailable")
            << QStringLiteral("credential_unavailable") << none << QStringLiteral("online") << blocked
            << QStringLiteral("Repair this Mac's connection first.");
        QTest::addRow("no record, credential rejected")
            << QStringLiteral("credential_rejected") << none << QString() << blocked
            << QStringLiteral("Share this Mac again first.");
        // An unsupported record hides the section even on an online Mac. With a supported record,
        // only online opens; offline, asleep and a missing machine all block with one reason.
        QTest::addRow("not supported")
            << QStringLiteral("connected") << unsupported << QStringLiteral("online") << hidden << QString();
        QTest::addRow("online") << QStringLiteral("connected") << supported << QStringLiteral("online")
                                << open << QString();
        QTest::addRow("offline") << QStringLiteral("connected") << supported << QStringLiteral("offline")
                                 << blocked << QStringLiteral("This Mac has to be online.");
        QTest::addRow("asleep") << QStringLiteral("connected") << supported << QStringLiteral("asleep")
                                << blocked << QStringLiteral("This Mac has to be online.");
        QTest::addRow("no machine") << QStringLiteral("connected") << supported << QString() << blocked
                                    << QStringLiteral("This Mac has to be online.");
    }
    void keepAwakeGate() {
        QFETCH(QString, connectivity);
        QFETCH(int, record);
        QFETCH(QString, availability);
        QFETCH(int, kind);
        QFETCH(QString, reason);
        StepHarness s;
        // An empty string in a row means that store input is left unset.
        if (!connectivity.isEmpty())
            s.store().setLocal(sharedLocal(connectivity));
        // record 1 builds a supported record and record 2 an unsupported one.
        if (record != 0)
            s.store().setOps(ops(record == 1));
        if (!availability.isEmpty())
            s.store().setMachine(machine(availability));
        s.show();

        // The presenter's gate is computed from the same store inputs the panel reads, then
        // compared with what the panel shows. The test checks both the rule and that the panel
        // follows it.
        const VTGate gate = AvailabilityPresenter::keepAwakeGate(
            s.store().keepAwakeView(), s.store().machine(), s.store().notReportedInReason());
        QCOMPARE(int(gate.kind()), kind);
        QCOMPARE(gate.reason(), reason);

        AvailabilityPanel* panel = s.panel();
        const bool sectionShown = kind != int(VTGate::Kind::hidden);
        QCOMPARE(isShown(panel->keepAwakeSection()), sectionShown);
        // The section's title may appear only while the section itself is shown.
        QVERIFY(!showsText(s.h.window(), QStringLiteral("Keep this Mac awake now")) || sectionShown);
        // Energy shows whatever the keep-awake record says.
        QVERIFY(isShown(panel->energySection()));
        // A hidden gate has no control or reason to inspect.
        if (!sectionShown)
            return;
        QCOMPARE(panel->keepAwakeGate()->gate(), gate);
        QAbstractButton* keepAwake = button(s.h.window(), QStringLiteral("Keep awake…"));
        // Only an open gate leaves the control usable. A blocked gate also shows its reason and
        // appends it to the accessible label after "Keep awake…, ".
        QCOMPARE(panel->keepAwakeGate()->controlUsable(), kind == int(VTGate::Kind::open));
        if (kind == int(VTGate::Kind::blocked)) {
            QVERIFY(isShown(panel->keepAwakeGate()->reasonText()));
            QCOMPARE(panel->keepAwakeGate()->reasonText()->text(), reason);
            QVERIFY(!keepAwake->isEnabled());
            QCOMPARE(panel->keepAwakeGate()->accessibleLabel(), QStringLiteral("Keep awake…, ") + reason);
        }
    }

    // The keep-awake row's subtitle: the record's state, else what it waits for.
    void keepAwakeSubtitle_data() {
        QTest::addColumn<QString>("connectivity");
        QTest::addColumn<int>("record");
        QTest::addColumn<QString>("subtitle");
        // Here record is 0 for none, 1 for an inactive record and 2 for an active one.
        QTest::addRow("record, off") << QStringLiteral("connected") << 1 << QStringLiteral("Off");
        // The expected text for an active record comes from VTStatus at the reference time, so the
        // test does not hard-code the time format. Its prefix is checked separately.
        QTest::addRow("record, kept awake")
            << QStringLiteral("connected") << 2
            << VTStatus::keepAwake(ops(true, true).keepAwake.state, referenceNow()).label();
        // A record outranks connectivity: with credential_rejected and a record present, the
        // subtitle still reads the record's state.
        QTest::addRow("record while a fix is needed")
            << QStringLiteral("credential_rejected") << 1 << QStringLiteral("Off");
        // Both credential problems give the same subtitle, although keepAwakeGate gives them
        // different reasons.
        QTest::addRow("needs a fix, rejected") << QStringLiteral("credential_rejected") << 0
                                               << QStringLiteral("Available once this Mac is shared again.");
        QTest::addRow("needs a fix, unavailable")
            << QStringLiteral("credential_unavailable") << 0
            << QStringLiteral("Available once this Mac is shared again.");
        QTest::addRow("neither") << QStringLiteral("connected") << 0
                                 << QStringLiteral("Available once this Mac reports in.");
        QTest::addRow("not shared") << QString() << 0
                                    << QStringLiteral("Available once this Mac reports in.");
    }
    void keepAwakeSubtitle() {
        QFETCH(QString, connectivity);
        QFETCH(int, record);
        QFETCH(QString, subtitle);
        StepHarness s;
        if (!connectivity.isEmpty())
            s.store().setLocal(sharedLocal(connectivity));
        if (record != 0)
            s.store().setOps(ops(true, record == 2));
        // The machine is always online here, so only connectivity and the record vary between
        // rows.
        s.store().setMachine(machine(QStringLiteral("online")));
        s.show();
        QCOMPARE(s.panel()->keepAwakeRow()->subtitleText()->text(), subtitle);
        QVERIFY(showsText(s.h.window(), subtitle));
        if (record == 2)
            QVERIFY(subtitle.startsWith(QStringLiteral("Kept awake until ")));
    }

    void skeletonUntilLoadedAndItsRetryLoads() {
        StepHarness s;
        healthyMac(s.store());
        s.show();
        AvailabilityPanel* panel = s.panel();
        // No notification settings are in the store, so a one-row, unpadded skeleton stands in for
        // the notifications section.
        QVERIFY(isShown(panel->skeletonCard()));
        QCOMPARE(panel->skeletonCard()->padding(), 0.0);
        QCOMPARE(panel->skeleton()->rows(), 1);
        QVERIFY(!isShown(panel->notificationsSection()));
        // The view itself loads nothing when it is shown.
        QVERIFY(s.hosted->requests.isEmpty());

        // 0.3 s in, the placeholder is visible; after 10 s in total, the retry button is offered.
        // The answer is queued only now, so an earlier request would have hit the empty queue and
        // thrown.
        s.h.advance(0.3);
        QVERIFY(panel->skeleton()->isPlaceholderVisible());
        s.h.advance(9.7);
        QVERIFY(panel->skeleton()->retryButton());
        s.answer(200, answer(availabilitySettings(true)));
        click(panel->skeleton()->retryButton());
        s.h.settle();
        // Exactly one GET, so the retry was the only load.
        QCOMPARE(s.hosted->requests, QStringList{QStringLiteral("GET /v1/account/notification-settings")});
        QVERIFY(!isShown(panel->skeletonCard()));
        QVERIFY(isShown(panel->notificationsSection()));
        QVERIFY(availabilitySwitch(s.h.window())->isChecked());
    }

    // The skeleton's "Try again" pressed from the keyboard, in the wizard's stage: once the
    // settings are loaded the skeleton goes, and the focus goes to the switch that replaced it,
    // never stays on the hidden button.
    void skeletonRetryLeadsTheFocusToWhatLoaded() {
        StepHarness s;
        healthyMac(s.store());
        // The step is built through the stage's factory rather than show(), so the focus handoff
        // is tested inside the wizard's own container.
        auto* stage = new WizardStepStage;
        stage->show(QStringLiteral("stayAvailable"), [&s] { return new StayAvailableStep(s.store()); },
                    WizardStepTransition{});
        s.h.show(stage, QSize(744, 900));
        // Keyboard focus is only tracked in an active window, so the test waits for activation
        // before reading focusWidget().
        s.h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.h.window()));
        AvailabilityPanel* panel = s.panel();
        s.h.advance(0.3);
        s.h.advance(9.7);
        QWidget* retry = panel->skeleton()->retryButton();
        QVERIFY(isShown(retry));
        retry->setFocus(Qt::TabFocusReason);
        s.answer(200, answer(availabilitySettings(true)));
        // Space activates the focused button the way a keyboard user would, which is the case the
        // focus handoff must cover.
        QTest::keyClick(retry, Qt::Key_Space);
        s.h.settle();
        s.h.settle();
        QVERIFY(isShown(panel->notificationsSection()));
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus && focus->isVisible(), focus ? qPrintable(focus->objectName()) : "nothing");
        QCOMPARE(focus, static_cast<QWidget*>(availabilitySwitch(s.h.window())));
    }

    void noSupportedKindShowsNothing() {
        StepHarness s;
        // Loaded settings with no availability preferences, where only session.waiting is
        // supported. Neither the skeleton nor the section appears, because nothing is pending and
        // nothing applies.
        s.store().setNotificationSettings(settings(true, {}, {QStringLiteral("session.waiting")}));
        s.show();
        QVERIFY(!isShown(s.panel()->skeletonCard()));
        QVERIFY(!isShown(s.panel()->notificationsSection()));
        QVERIFY(
            !showsText(s.h.window(), QStringLiteral("Tell my phone when this Mac goes offline or to sleep")));
        // The keep-awake section comes first then.
        QVERIFY(isShown(s.panel()->keepAwakeSection()));
    }

    // Turning the switch on: disabled while the store's request is outstanding, then the store's
    // value; a second click meanwhile sends nothing.
    void switchFollowsTheStore() {
        StepHarness s;
        s.store().setNotificationSettings(availabilitySettings(false));
        s.show();
        VTSwitch* toggle = availabilitySwitch(s.h.window());
        QVERIFY(!toggle->isChecked());
        QVERIFY(toggle->isEnabled());

        // Held, so the pending state can be inspected. While the PUT is outstanding, the switch is
        // disabled and shows whatever the store reports.
        Latch saved = s.answer(200, answer(availabilitySettings(true, QStringLiteral("r2"))), true);
        click(toggle);
        s.h.settle();
        QVERIFY(s.store().isBusy(StoreActivity::notifications));
        QVERIFY(!toggle->isEnabled());
        QCOMPARE(toggle->isChecked(), s.store().tellMeAboutAvailability());
        QCOMPARE(s.hosted->requests.size(), 1);
        QCOMPARE(s.hosted->requests.constFirst(), QStringLiteral("PUT /v1/account/notification-settings"));

        saved.open();
        s.h.settle();
        QVERIFY(!s.store().isBusy(StoreActivity::notifications));
        QVERIFY(toggle->isEnabled());
        QVERIFY(s.store().tellMeAboutAvailability());
        QVERIFY(toggle->isChecked());
        QCOMPARE(s.store().notificationSettings()->revision, QStringLiteral("r2"));

        // And off again.
        s.answer(200, answer(availabilitySettings(false, QStringLiteral("r3"))));
        click(toggle);
        s.h.settle();
        QVERIFY(!toggle->isChecked());
        QVERIFY(!s.store().tellMeAboutAvailability());
    }

    void failedChangeKeepsTheOldValue() {
        StepHarness s;
        s.store().setNotificationSettings(availabilitySettings(true));
        s.show();
        VTSwitch* toggle = availabilitySwitch(s.h.window());
        QVERIFY(toggle->isChecked());
        // A 500 with a JSON error body, held so the disabled switch can be seen first. After it
        // fails, the switch is enabled again, stays on, and the store raises the toast.
        Latch failed = s.answer(500, QByteArrayLiteral("{\"status\":500,\"code\":\"internal\"}"), true);
        click(toggle);
        s.h.settle();
        QVERIFY(!toggle->isEnabled());
        failed.open();
        s.h.settle();
        QVERIFY(toggle->isEnabled());
        QVERIFY(toggle->isChecked());
        QVERIFY(s.store().tellMeAboutAvailability());
        QVERIFY(s.store().toast());
        QCOMPARE(s.store().toast()->text, QStringLiteral("Couldn't save that. Try again."));
    }

    void inlineErrorReloads() {
        StepHarness s;
        // Nothing is loaded and no error is set, so the error slot starts hidden. Setting the
        // error after show tests the live update.
        s.show();
        AvailabilityPanel* panel = s.panel();
        QVERIFY(!isShown(panel->notificationsError()));
        const ErrorCopy copy{QStringLiteral("Couldn't load your notification settings."),
                             QStringLiteral("Check your connection, then try again."),
                             ErrorCopy::Fix::tryAgain, QStringLiteral("network"), false};
        s.store().setErrors({{StoreArea::notifications, copy}});
        s.h.settle();
        QVERIFY(isShown(panel->notificationsError()));
        VTInlineError* card = panel->notificationsError()->card();
        QVERIFY(card);
        QVERIFY(showsText(s.h.window(), copy.title));
        // No title of the screen's own: the card names its button after the copy's fix.
        QVERIFY(card->fixButton());
        QCOMPARE(card->fixButton()->text(), QStringLiteral("Try again"));

        // The fix button's reload sends exactly one GET. Its success clears the store's
        // notifications error, removes the card and brings the section back.
        s.answer(200, answer(availabilitySettings(false)));
        click(card->fixButton());
        s.h.settle();
        QCOMPARE(s.hosted->requests, QStringList{QStringLiteral("GET /v1/account/notification-settings")});
        QVERIFY(s.store().notificationSettings());
        QVERIFY(!s.store().error(StoreArea::notifications));
        QVERIFY(!isShown(panel->notificationsError()));
        QVERIFY(isShown(panel->notificationsSection()));
    }

    // "Try again" from the keyboard takes its card away: the focus goes to what the retry
    // brought back (the switch), or to the new card's "Try again" when it failed again; never
    // nowhere.
    void tryAgainLeadsTheFocusToWhatCameBack_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("focused");
        // "loaded" expects focus on the switch that came back. "failed again" answers 503 with an
        // empty JSON object and expects focus on the new card's fix button.
        QTest::addRow("loaded") << 200 << QStringLiteral("availabilitySwitch");
        QTest::addRow("failed again") << 503 << QStringLiteral("fixButton");
    }
    void tryAgainLeadsTheFocusToWhatCameBack() {
        QFETCH(int, status);
        QFETCH(QString, focused);
        StepHarness s;
        s.show();
        s.h.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.h.window()));
        AvailabilityPanel* panel = s.panel();
        s.store().setErrors({{StoreArea::notifications,
                              ErrorCopy{QStringLiteral("Couldn't load your notification settings."), std::nullopt,
                                        ErrorCopy::Fix::tryAgain, std::nullopt, false}}});
        s.h.settle();
        QWidget* retry = panel->notificationsError()->card()->fixButton();
        retry->setFocus(Qt::TabFocusReason);
        // Held, so the key press and the answer's arrival are settled separately.
        Latch latch = s.answer(status, status == 200 ? answer(availabilitySettings(false)) : QByteArray("{}"), true);
        QTest::keyClick(retry, Qt::Key_Space);
        s.h.settle();
        latch.open();
        s.h.settle();
        s.h.settle();
        QWidget* focus = QApplication::focusWidget();
        // isAncestorOf makes sure the focus stays inside the panel, rather than merely landing on
        // some visible widget.
        QVERIFY2(focus && focus->isVisible() && panel->isAncestorOf(focus), focus ? qPrintable(focus->objectName()) : "nothing");
        QCOMPARE(focus->objectName(), focused);
    }

    void keepAwakeOpensTheSheetAgainAndAgain() {
        StepHarness s;
        healthyMac(s.store());
        StayAvailableStep* step = s.show();
        // The sheet starts closed and the button is usable, because healthyMac opens the gate.
        QVERIFY(!step->showsKeepAwake());
        QAbstractButton* keepAwake = button(s.h.window(), QStringLiteral("Keep awake…"));
        QVERIFY(keepAwake->isEnabled());

        // Two rounds show that a closed sheet can be opened again. Each round there is exactly one
        // window-modal sheet child, and after reject and deliverDeletes the QPointer is null.
        for (int round = 0; round < 2; ++round) {
            click(keepAwake);
            s.h.settle();
            QVERIFY(step->showsKeepAwake());
            QPointer<VTKeepAwakeSheet> sheet = step->keepAwakeSheet();
            QVERIFY(sheet);
            QVERIFY(sheet->isVisible());
            QCOMPARE(sheet->windowModality(), Qt::WindowModal);
            QCOMPARE(step->findChildren<VTKeepAwakeSheet*>().size(), 1);
            sheet->reject();
            s.h.settle();
            deliverDeletes();
            QVERIFY(!step->showsKeepAwake());
            QVERIFY(!sheet);
        }

        // A new visit starts with the sheet closed.
        click(keepAwake);
        s.h.settle();
        QVERIFY(step->showsKeepAwake());
        // A second step over the same store starts with no sheet while the first still shows one,
        // so whether the sheet is open belongs to each step, not the store.
        auto* again = new StayAvailableStep(s.store());
        QVERIFY(!again->showsKeepAwake());
        QVERIFY(!again->keepAwakeSheet());
        delete again;
    }

    // The shortcut does not go through the store: it works whatever the store holds.
    void openSettingsWhateverTheState_data() {
        // state 0 is a healthy, loaded store; state 1 leaves everything unset; state 2 is rejected
        // credentials, offline, a notifications load in progress and a notifications error.
        QTest::addColumn<int>("state");
        QTest::addRow("healthy") << 0;
        QTest::addRow("not reported in") << 1;
        QTest::addRow("needs a fix, busy and failing") << 2;
    }
    void openSettingsWhateverTheState() {
        QFETCH(int, state);
        StepHarness s;
        if (state == 0) {
            healthyMac(s.store());
            s.store().setNotificationSettings(availabilitySettings(true));
        } else if (state == 2) {
            s.store().setLocal(sharedLocal(QStringLiteral("credential_rejected")));
            s.store().setConnection(ConnectionState::offline);
            s.store().setActivities({StoreActivity::notifications});
            s.store().setErrors(
                {{StoreArea::notifications, ErrorCopy{QStringLiteral("You're offline."), std::nullopt,
                                                      ErrorCopy::Fix::tryAgain, std::nullopt, false}}});
        }
        s.show();
        QAbstractButton* open = button(s.h.window(), QStringLiteral("Open Settings"));
        QVERIFY(isShown(open));
        QVERIFY(open->isEnabled());
        click(open);
        s.h.settle();
        // Exactly one call to the opener and no hosted request, in every state.
        QCOMPARE(m_opener.opened, 1);
        QVERIFY(s.hosted->requests.isEmpty());
    }

    void noSettingsProgramHidesOnlyTheButton() {
        // Set before the harness and step exist, so the step is built while available() already
        // returns false.
        m_opener.present = false;
        StepHarness s;
        s.show();
        QVERIFY(!isShown(s.panel()->openSettingsButton()));
        QVERIFY(isShown(s.panel()->energySection()));
        QVERIFY(showsText(s.h.window(), QStringLiteral("Sleep settings")));
        QVERIFY(
            showsText(s.h.window(), QStringLiteral("Open System Settings to choose when this Mac sleeps.")));
    }

    void backAndContinue_data() {
        QTest::addColumn<bool>("forward");
        QTest::addRow("Back") << false;
        QTest::addRow("Continue") << true;
    }
    void backAndContinue() {
        QFETCH(bool, forward);
        StepHarness s;
        healthyMac(s.store());
        s.store().setNotificationSettings(availabilitySettings(true));
        // The store's step is set so the wizard's navigation acts from this step. Continue moves
        // to phone and marks stayAvailable completed; Back moves to providers without marking it.
        s.store().setStep(SetupStep::stayAvailable);
        s.show();
        QAbstractButton* back = byObjectName<QAbstractButton>(s.h.window(), QStringLiteral("backButton"));
        QVERIFY(isShown(back));
        click(forward ? byObjectName<QAbstractButton>(s.h.window(), QStringLiteral("continueButton")) : back);
        QCOMPARE(s.store().step(), forward ? SetupStep::phone : SetupStep::providers);
        QCOMPARE(s.store().completed().contains(SetupStep::stayAvailable), forward);
    }

    void snapshots() {
        {
            StepHarness s;
            healthyMac(s.store(), true);
            s.store().setNotificationSettings(availabilitySettings(true));
            s.store().setStep(SetupStep::stayAvailable);
            s.show();
            s.h.snapshot(QStringLiteral("wizard-stay-available"));
        }
        {
            StepHarness s;
            s.store().setLocal(sharedLocal(QStringLiteral("credential_unavailable")));
            s.store().setStep(SetupStep::stayAvailable);
            s.show();
            // 0.3 s in, the skeleton's placeholder is visible, so the snapshot captures the
            // not-reported state with the placeholder showing.
            s.h.advance(0.3);
            s.h.snapshot(QStringLiteral("wizard-stay-available-not-reported"));
        }
        {
            // Offline, with the settings off and a failed reload of them.
            StepHarness s;
            healthyMac(s.store());
            s.store().setMachine(machine(QStringLiteral("offline")));
            s.store().setNotificationSettings(availabilitySettings(false));
            s.store().setErrors({{StoreArea::notifications,
                                  ErrorCopy{QStringLiteral("Can't reach Veltrune."),
                                            QStringLiteral("Check this Mac's connection, then try again."),
                                            ErrorCopy::Fix::tryAgain, std::nullopt, false}}});
            s.store().setStep(SetupStep::stayAvailable);
            s.show();
            s.h.snapshot(QStringLiteral("wizard-stay-available-offline"));
        }
    }

private:
    // A single opener for the test object's lifetime; init installs it and cleanup resets it
    // between test functions.
    RecordingSettingsOpener m_opener;
};

QTEST_MAIN(StayAvailableStepTest)
#include "tst_StayAvailableStep.moc"
