// The This Mac page's decisions as tables: the header and row subtitles, the problem chain, the
// controls by busy, loaded and job state, keep awake, health and updates.
#include "VeltruneSetup/dashboard/ThisMacPresenter.h"

#include "tests/VeltruneSetup/dashboard/DashboardTestData.h"

#include "hosted/client/HostedError.h"

#include <QTest>

#include <limits>

using namespace veltrune;
using namespace veltrune::test::dashboard;

// Each type used as a data-table column or fetched value needs a metatype id, because QTest stores
// cells by type id. Declaring the std::optional specialisations lets "absent" be a row value of
// its own.
Q_DECLARE_METATYPE(veltrune::ThisMacProblem)
Q_DECLARE_METATYPE(veltrune::LocalJobState)
Q_DECLARE_METATYPE(veltrune::LoginItemState)
Q_DECLARE_METATYPE(veltrune::ReleaseState)
Q_DECLARE_METATYPE(std::optional<veltrune::VTRole>)
Q_DECLARE_METATYPE(veltrune::VTRole)
Q_DECLARE_METATYPE(veltrune::UpdateContent::Control)
Q_DECLARE_METATYPE(std::optional<double>)

namespace {

// A column of the current data row, read inside an expression.
template <typename T>
T fetched(const char* name) {
    // QTest::qData returns an untyped pointer to the current row's cell for the column name and
    // metatype id, and the cast and dereference return a copy. Unlike QFETCH, which declares a
    // local variable, this yields an expression that can sit inside QCOMPARE.
    return *static_cast<T*>(QTest::qData(name, ::qMetaTypeId<T>()));
}
// The column name is stringified, so QFETCH_VALUE(ThisMacProblem, problem) reads the column
// registered as "problem".
#define QFETCH_VALUE(Type, name) fetched<Type>(#name)

// Only the three flags the presenter tests vary are set; every other LocalAgentStatus field keeps
// its default.
LocalAgentStatus local(bool installed, bool loaded, bool enrolled) {
    LocalAgentStatus status;
    status.installed = installed;
    status.loaded = loaded;
    status.enrolled = enrolled;
    return status;
}

// The title is fixed so that rows differ only in the code; passing std::nullopt models an error
// that carries no code.
ErrorCopy copyWithCode(const std::optional<QString>& code) {
    ErrorCopy copy;
    copy.title = QStringLiteral("Something failed");
    copy.code = code;
    return copy;
}

// Only kind "active" gets a grant, expiring one hour after referenceNow(), so the reason is
// ignored for any other kind. The result is always engaged; tests pass std::nullopt directly for
// "no view". An empty reason exercises the fallback subtitle.
std::optional<KeepAwakeView> keepAwake(const QString& kind, bool supported, const QString& reason = {}) {
    KeepAwakeView view;
    view.keepAwakeSupported = supported;
    view.state.kind = kind;
    if (kind == QStringLiteral("active")) {
        KeepAwakeGrant grant;
        grant.grantedUntil = VTTime::iso(referenceNow().addSecs(3600));
        grant.reason = reason;
        view.state.grant = grant;
    }
    return view;
}

} // namespace

// Each private slot is one test; a slot ending in _data fills a table, and the slot of the same
// name without the suffix runs once per row.
class ThisMacPresenterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The four cases cover detail and version both present, either one alone, and neither. The
    // parts are joined with " · ", a missing part is dropped without a dangling separator, and
    // with neither part the subtitle is empty.
    void headerSubtitle() {
        const VTStatusValue withDetail(QStringLiteral("Online"), VTRole::success, QStringLiteral("circle.fill"),
                                       QStringLiteral("Your phone can use this Mac"));
        const VTStatusValue bare(QStringLiteral("Online"), VTRole::success, QStringLiteral("circle.fill"));
        QCOMPARE(thisMacHeaderSubtitle(withDetail, QStringLiteral("2.4.0")),
                 QStringLiteral("Your phone can use this Mac · Veltrune 2.4.0"));
        QCOMPARE(thisMacHeaderSubtitle(bare, std::nullopt), QString());
        QCOMPARE(thisMacHeaderSubtitle(bare, QStringLiteral("2.4.0")), QStringLiteral("Veltrune 2.4.0"));
        QCOMPARE(thisMacHeaderSubtitle(withDetail, std::nullopt), QStringLiteral("Your phone can use this Mac"));
    }

    // No status means the agent has not reported yet. A loaded agent gets the version prefix, and
    // the sentence is capitalised when no version exists. A stopped agent shows the warning
    // whether or not the version is known.
    void serviceSubtitleTable() {
        QCOMPARE(serviceSubtitle(std::nullopt, QStringLiteral("2.4.0")), QStringLiteral("Checking…"));
        QCOMPARE(serviceSubtitle(local(true, true, true), QStringLiteral("2.4.0")),
                 QStringLiteral("Version 2.4.0 · runs in the background"));
        QCOMPARE(serviceSubtitle(local(true, true, true), std::nullopt), QStringLiteral("Runs in the background"));
        QCOMPARE(serviceSubtitle(local(true, false, true), QStringLiteral("2.4.0")),
                 QStringLiteral("Your phone can't reach this Mac while it's stopped."));
    }

    // A presence of exactly "stopped" wins over every job state, including notInstalled. A job
    // state of stopped gives the same warning. An empty presence column means no ops view at all,
    // not an empty presence string.
    void helperSubtitleTable_data() {
        QTest::addColumn<QString>("presence");
        QTest::addColumn<LocalJobState>("job");
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<VTRole>>("role");
        const QString stopped = "It's stopped, so remote restarts won't work. Start it here.";
        const QString reinstall = "Reinstall Veltrune to add it.";
        const QString normal = "Restarts the Veltrune service if it stops responding.";
        QTest::addRow("hosted stopped, job running") << "stopped" << LocalJobState::running << stopped
                                                     << std::optional(VTRole::warning);
        QTest::addRow("job stopped") << "running" << LocalJobState::stopped << stopped << std::optional(VTRole::warning);
        QTest::addRow("hosted stopped beats not installed")
            << "stopped" << LocalJobState::notInstalled << stopped << std::optional(VTRole::warning);
        QTest::addRow("not installed") << "unknown" << LocalJobState::notInstalled << reinstall
                                       << std::optional<VTRole>();
        QTest::addRow("running") << "running" << LocalJobState::running << normal << std::optional<VTRole>();
        // "Stopped" with a capital falls through to the normal text, so the presence comparison is
        // case-sensitive. An unknown job state does not count as stopped either.
        QTest::addRow("case matters") << "Stopped" << LocalJobState::unknown << normal << std::optional<VTRole>();
        QTest::addRow("no ops") << "" << LocalJobState::unknown << normal << std::optional<VTRole>();
    }
    void helperSubtitleTable() {
        QFETCH(QString, presence);
        QFETCH(LocalJobState, job);
        QFETCH(QString, text);
        QFETCH(std::optional<VTRole>, role);
        // The ops view is built only for a non-empty presence, so the "no ops" row really passes
        // std::nullopt; the rest of MachineOpsView stays default.
        std::optional<MachineOpsView> ops;
        if (!presence.isEmpty()) {
            ops = MachineOpsView{};
            ops->sentinel.presence = presence;
        }
        // The extra parentheses stop the comma inside the braced HelperSubtitle from splitting the
        // QCOMPARE macro arguments.
        QCOMPARE(helperSubtitle(ops, job), (HelperSubtitle{text, role}));
    }

    void loginItemSubtitles() {
        QCOMPARE(loginItemSubtitle(LoginItemState::enabled),
                 QStringLiteral("This window opens when you log in. The service runs either way."));
        QCOMPARE(loginItemSubtitle(LoginItemState::disabled),
                 QStringLiteral("The service runs either way; this only opens the window."));
        QCOMPARE(loginItemSubtitle(LoginItemState::requiresApproval),
                 QStringLiteral("Allow Veltrune in System Settings \u2192 General \u2192 Login Items."));
        QCOMPARE(loginItemSubtitle(LoginItemState::unavailable),
                 QStringLiteral("Move Veltrune to your Applications folder to use this."));
    }

    // Together the rows pin the precedence. A set-up failure comes first, then agent missing (a
    // not-installed status, or an agent_missing code when no status exists), then notSharing for
    // an installed but unenrolled agent.
    void problemChain_data() {
        QTest::addColumn<bool>("setUpFailure");
        QTest::addColumn<int>("localKind"); // 0 none, 1 not installed, 2 installed
        QTest::addColumn<QString>("serviceCode"); // "-" no error, "" an error without code
        QTest::addColumn<bool>("enrolled");
        QTest::addColumn<ThisMacProblem>("problem");
        QTest::addRow("set-up failure hides missing") << true << 1 << "agent_missing" << false
                                                      << ThisMacProblem::setUpFailure;
        QTest::addRow("not installed") << false << 1 << "-" << false << ThisMacProblem::agentMissing;
        // With no local status, the error code alone is enough to report agentMissing.
        QTest::addRow("agent_missing error, no status") << false << 0 << "agent_missing" << false
                                                        << ThisMacProblem::agentMissing;
        // Any other code, and an error with no code, leaves an installed and enrolled Mac with no
        // problem. Such errors are shown by pageServiceError instead.
        QTest::addRow("other service error") << false << 2 << "agent_failed" << true << ThisMacProblem::none;
        QTest::addRow("uncoded service error") << false << 2 << "" << true << ThisMacProblem::none;
        // A missing status without an error is not treated as a missing agent; only a
        // not-installed status or the agent_missing code is.
        QTest::addRow("no status alone") << false << 0 << "-" << false << ThisMacProblem::none;
        QTest::addRow("not shared") << false << 2 << "-" << false << ThisMacProblem::notSharing;
        QTest::addRow("shared") << false << 2 << "-" << true << ThisMacProblem::none;
    }
    void problemChain() {
        QFETCH(bool, setUpFailure);
        QFETCH(int, localKind);
        QFETCH(QString, serviceCode);
        QFETCH(bool, enrolled);
        std::optional<LocalAgentStatus> status;
        if (localKind > 0) {
            // localKind 1 builds a status with installed false and localKind 2 one with installed
            // true; loaded is always true. The enrolled column feeds both the status and the
            // separate argument to thisMacProblem.
            status = local(localKind == 2, true, enrolled);
        }
        std::optional<ErrorCopy> serviceError;
        // "-" means no service error at all, while an empty string maps to an error whose code is
        // std::nullopt.
        if (serviceCode != QStringLiteral("-")) {
            serviceError = copyWithCode(serviceCode.isEmpty() ? std::nullopt : std::optional(serviceCode));
        }
        // The set-up failure's code is never agent_missing, so the first row shows that the
        // failure outranks the agent_missing service error.
        const std::optional<ErrorCopy> failure = setUpFailure ? std::optional(copyWithCode("install_failed")) : std::nullopt;
        QCOMPARE(thisMacProblem(failure, status, serviceError, enrolled), QFETCH_VALUE(ThisMacProblem, problem));
        // The page repeats a service error below the updates unless it is the missing agent.
        QCOMPARE(pageServiceError(serviceError).has_value(),
                 serviceError.has_value() && serviceCode != QStringLiteral("agent_missing"));
    }

    // A busy flag wins over every state and shows a spinner, even for a helper that is not
    // installed. A loaded service offers restart plus menu, and a stopped or unreported service
    // offers start. A helper that is not installed gets no control; unknown is handled like
    // stopped.
    void serviceAndHelperControls() {
        QCOMPARE(serviceControls(true, local(true, true, true)), ServiceControls::spinner);
        QCOMPARE(serviceControls(false, local(true, true, true)), ServiceControls::restartAndMenu);
        QCOMPARE(serviceControls(false, local(true, false, true)), ServiceControls::start);
        QCOMPARE(serviceControls(false, std::nullopt), ServiceControls::start);
        QCOMPARE(helperControl(true, LocalJobState::notInstalled), HelperControl::spinner);
        QCOMPARE(helperControl(false, LocalJobState::notInstalled), HelperControl::none);
        QCOMPARE(helperControl(false, LocalJobState::running), HelperControl::restart);
        QCOMPARE(helperControl(false, LocalJobState::stopped), HelperControl::start);
        QCOMPARE(helperControl(false, LocalJobState::unknown), HelperControl::start);
    }

    // The status detail wins. Without it, an active grant's non-empty reason is used; otherwise
    // the fixed sentence appears. An active grant with an empty reason and an inactive view both
    // fall back, and keepAwakeStatus without a view is the unknown status.
    void keepAwakeSubtitleTable() {
        const QString fallback = "Your phone can keep this Mac awake for up to 12 hours at a time.";
        const VTStatusValue bare(QStringLiteral("Active"), VTRole::info, QStringLiteral("cup.and.saucer"));
        const VTStatusValue detailed(QStringLiteral("Active"), VTRole::info, QStringLiteral("cup.and.saucer"),
                                     QStringLiteral("Until 11:00"));
        QCOMPARE(keepAwakeSubtitle(VTStatusValue::unknown(), std::nullopt), fallback);
        QCOMPARE(keepAwakeSubtitle(detailed, keepAwake("active", true, "Long run")), QStringLiteral("Until 11:00"));
        QCOMPARE(keepAwakeSubtitle(bare, keepAwake("active", true, "Long run")), QStringLiteral("Long run"));
        QCOMPARE(keepAwakeSubtitle(bare, keepAwake("active", true, "")), fallback);
        QCOMPARE(keepAwakeSubtitle(bare, keepAwake("inactive", true)), fallback);
        QCOMPARE(keepAwakeStatus(std::nullopt, referenceNow()), VTStatusValue::unknown());
    }

    // With no view the gate blocks with the caller's reason. An unsupported view is hidden
    // whatever else holds, and a supported view opens when online. Offline, it blocks with its own
    // message and not the caller's reason.
    void keepAwakeGateTable() {
        const QString reason = "Waiting for this Mac to report in.";
        QCOMPARE(keepAwakeGate(std::nullopt, true, reason), VTGate::blocked(reason));
        QCOMPARE(keepAwakeGate(keepAwake("inactive", false), true, reason), VTGate::hidden());
        QCOMPARE(keepAwakeGate(keepAwake("inactive", true), true, reason), VTGate::open());
        QCOMPARE(keepAwakeGate(keepAwake("active", true), false, reason),
                 VTGate::blocked(QStringLiteral("This works again when this Mac is online.")));
        // The section stays visible while no view exists and disappears only once the view says
        // keep awake is unsupported.
        QVERIFY(showsKeepAwakeSection(std::nullopt));
        QVERIFY(!showsKeepAwakeSection(keepAwake("inactive", false)));
        // The first flag wins with a spinner; otherwise the second chooses between extend-and-stop
        // and the plain keep awake button.
        QCOMPARE(keepAwakeControls(true, true), KeepAwakeControls::spinner);
        QCOMPARE(keepAwakeControls(false, true), KeepAwakeControls::extendAndStop);
        QCOMPARE(keepAwakeControls(false, false), KeepAwakeControls::keepAwake);
        QVERIFY(machineOnline(onlineMachine()));
        QVERIFY(!machineOnline(onlineMachine(QStringLiteral("Online"))));
        // With no machine at all, machineOnline is false.
        QVERIFY(!machineOnline(std::nullopt));
    }

    // Health rows dim when telemetry is stale or the Mac is offline. The time reads "Updated" when
    // not dimmed and "As of" when dimmed. Without ops there is no time to show, but an offline Mac
    // still dims.
    void dimmedAndAsOf_data() {
        QTest::addColumn<bool>("hasOps");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("online");
        QTest::addColumn<bool>("dimmed");
        QTest::addColumn<QString>("text");
        QTest::addRow("fresh and online") << true << false << true << false << "Updated 05:04";
        QTest::addRow("stale while online") << true << true << true << true << "As of 05:04";
        QTest::addRow("offline") << true << false << false << true << "As of 05:04";
        QTest::addRow("no ops, online") << false << false << true << false << "";
        QTest::addRow("no ops, offline") << false << false << false << true << "";
    }
    void dimmedAndAsOf() {
        QFETCH(bool, hasOps);
        QFETCH(bool, stale);
        QFETCH(bool, online);
        QFETCH(bool, dimmed);
        QFETCH(QString, text);
        std::optional<MachineOpsView> ops;
        if (hasOps) {
            // fullOps supplies parsable telemetry, and only the stale flag varies per row.
            ops = fullOps();
            ops->telemetry.stale = stale;
        }
        QCOMPARE(healthDimmed(ops, online), dimmed);
        const std::optional<QDateTime> asOf = healthAsOf(ops);
        // A time must exist exactly when the row expects text, so the no-ops rows check that
        // healthAsOf returns nothing.
        QCOMPARE(asOf.has_value(), !text.isEmpty());
        if (asOf) {
            // The C locale and UTC make the formatted time independent of the machine running the
            // test.
            QCOMPARE(healthAsOfText(*asOf, dimmed, QLocale::c(), QTimeZone::utc()), text);
        }
    }

    // observedAt must parse as a time: an unparsable string and absent telemetry both yield no
    // as-of time. Telemetry rows hide only when the ops view says telemetry is unsupported, and
    // show while no ops view exists.
    void asOfNeedsAParsableTime() {
        std::optional<MachineOpsView> ops = fullOps();
        ops->telemetry.telemetry->observedAt = QStringLiteral("yesterday");
        QVERIFY(!healthAsOf(ops));
        ops->telemetry.telemetry.reset();
        QVERIFY(!healthAsOf(ops));
        ops->telemetry.telemetrySupported = false;
        QVERIFY(!showsTelemetryRows(ops));
        QVERIFY(showsTelemetryRows(std::nullopt));
    }

    // Halves round away from zero (12.5 to 13%, 2.5 to 3%, -2.5 to -3%), and 99.49 rounds down to
    // 99%. 1e9 prints in full without an exponent. NaN, both infinities and ±1e300 all become the
    // unknown status, like an absent value.
    void rounding_data() {
        QTest::addColumn<std::optional<double>>("percent");
        QTest::addColumn<QString>("label");
        QTest::addRow("12.5") << std::optional(12.5) << "13%";
        QTest::addRow("0.4") << std::optional(0.4) << "0%";
        QTest::addRow("2.5") << std::optional(2.5) << "3%";
        QTest::addRow("-2.5") << std::optional(-2.5) << "-3%";
        QTest::addRow("99.49") << std::optional(99.49) << "99%";
        QTest::addRow("1e9") << std::optional(1e9) << "1000000000%";
        QTest::addRow("absent") << std::optional<double>() << "";
        QTest::addRow("NaN") << std::optional(std::numeric_limits<double>::quiet_NaN()) << "";
        QTest::addRow("+infinity") << std::optional(std::numeric_limits<double>::infinity()) << "";
        QTest::addRow("-infinity") << std::optional(-std::numeric_limits<double>::infinity()) << "";
        QTest::addRow("1e300") << std::optional(1e300) << "";
        QTest::addRow("-1e300") << std::optional(-1e300) << "";
    }
    void rounding() {
        QFETCH(std::optional<double>, percent);
        QFETCH(QString, label);
        // The unit is appended to the rounded number and the symbol is passed through unchanged,
        // so a valid label becomes a neutral status with the symbol "cpu".
        const VTStatusValue status = percentStatus(percent, QStringLiteral("%"), QStringLiteral("cpu"));
        // An empty expected label marks rows that must give the unknown status, which is spoken as
        // "unknown"; a valid value is spoken exactly as its label.
        if (label.isEmpty()) {
            QCOMPARE(status, VTStatusValue::unknown());
            QCOMPARE(healthRowSpokenValue(status), QStringLiteral("unknown"));
        } else {
            QCOMPARE(status, VTStatusValue(label, VTRole::neutral, QStringLiteral("cpu")));
            QCOMPARE(healthRowSpokenValue(status), label);
        }
    }

    void memoryAndCpuRows() {
        std::optional<MachineOpsView> ops = fullOps();
        // Memory of 0.4 rounds to 0% and gets the " · including cache" suffix and its own symbol.
        // The CPU row reads fullOps' CPU value, which must round to 13%.
        ops->telemetry.telemetry->memoryPercent = 0.4;
        QCOMPARE(memoryStatus(ops).label(), QStringLiteral("0% · including cache"));
        QCOMPARE(memoryStatus(ops).symbol(), QStringLiteral("memorychip"));
        QCOMPARE(cpuStatus(ops).label(), QStringLiteral("13%"));
        QCOMPARE(cpuStatus(std::nullopt), VTStatusValue::unknown());
        QCOMPARE(healthRowText(VTStatusValue::updateRequired()), QStringLiteral("Update required"));
    }

    // Only the available state offers the install control with an info icon, and its title depends
    // on whether the app installs itself. Requested carries a warning role, failed a danger role,
    // and checking swaps the button for a spinner. Every other state keeps the check control.
    void updateTable_data() {
        QTest::addColumn<ReleaseState>("release");
        QTest::addColumn<bool>("installsItself");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<std::optional<VTRole>>("role");
        QTest::addColumn<VTRole>("icon");
        QTest::addColumn<UpdateContent::Control>("control");
        QTest::addColumn<QString>("installTitle");
        const ReleaseInfo info{QStringLiteral("2.5.0"), QUrl(QStringLiteral("https://veltrune.com/releases/2.5.0")),
                               std::nullopt};
        ErrorCopy failure;
        failure.title = QStringLiteral("Couldn't check for updates");
        failure.body = QStringLiteral("Try again later.");
        using C = UpdateContent::Control;
        // The check happened 420 seconds before referenceNow(), and the same referenceNow() is
        // passed as now, so the relative text reads "7 min ago".
        QTest::addRow("up to date") << ReleaseState::upToDate(referenceNow().addSecs(-7 * 60)) << false
                                    << "You're on the latest version · checked 7 min ago" << std::optional<VTRole>()
                                    << VTRole::neutral << C::check << "";
        QTest::addRow("available, installs itself")
            << ReleaseState::available(info) << true << "Veltrune 2.5.0 is available." << std::optional<VTRole>()
            << VTRole::info << C::install << "Update now";
        QTest::addRow("available, download") << ReleaseState::available(info) << false << "Veltrune 2.5.0 is available."
                                             << std::optional<VTRole>() << VTRole::info << C::install
                                             << "Download update";
        QTest::addRow("requested")
            << ReleaseState::requested(QStringLiteral("2.5.0")) << true
            << "Updating to 2.5.0. Veltrune restarts when it's installed \u2014 the outcome shows here once it's back."
            << std::optional(VTRole::warning) << VTRole::neutral << C::check << "";
        QTest::addRow("downloading") << ReleaseState::downloading(info) << false
                                     << "Open the downloaded installer to finish updating to 2.5.0."
                                     << std::optional<VTRole>() << VTRole::neutral << C::check << "";
        // The subtitle shows the failure's title; its body does not appear in it.
        QTest::addRow("failed") << ReleaseState::failed(failure) << false << "Couldn't check for updates"
                                << std::optional(VTRole::danger) << VTRole::neutral << C::check << "";
        QTest::addRow("idle") << ReleaseState::idle() << false << "Check whether a newer version is out."
                              << std::optional<VTRole>() << VTRole::neutral << C::check << "";
        QTest::addRow("checking") << ReleaseState::checking() << false << "Checking\u2026" << std::optional<VTRole>()
                                  << VTRole::neutral << C::spinner << "";
    }
    void updateTable() {
        QFETCH(ReleaseState, release);
        QFETCH(bool, installsItself);
        // A fixed now, the C locale and UTC keep the relative time and wording the same on every
        // machine.
        const UpdateContent content = updateContent(release, installsItself, referenceNow(), QLocale::c(), QTimeZone::utc());
        QCOMPARE(content.subtitle, QFETCH_VALUE(QString, subtitle));
        QCOMPARE(content.subtitleRole, QFETCH_VALUE(std::optional<VTRole>, role));
        QCOMPARE(content.iconRole, QFETCH_VALUE(VTRole, icon));
        QCOMPARE(content.control, QFETCH_VALUE(UpdateContent::Control, control));
        QCOMPARE(content.installTitle, QFETCH_VALUE(QString, installTitle));
    }
};

// QTEST_MAIN supplies main() for this test class. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file rather than in a header.
QTEST_MAIN(ThisMacPresenterTest)
#include "tst_ThisMacPresenter.moc"
