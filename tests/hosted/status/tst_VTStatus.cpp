/*
 * Table-driven tests for the VTStatus functions, which turn raw words from the agent and server
 * into a VTStatusValue with a label, role, symbol, optional detail and live flag. Each function
 * matches words exactly and case-sensitively. A word it does not know gives
 * VTStatusValue::updateRequired(), while missing information gives VTStatusValue::unknown() or a
 * neutral value. Time-dependent details are built with VTTime helpers, so the tests fix the
 * wording rules without hard-coding relative time text.
 */
#include "StatusPrinting.h"

#include "hosted/format/VTTime.h"
#include "hosted/status/VTStatus.h"

#include <QtTest>

using namespace veltrune;

// These types are used as data columns, so they must be registered before QFETCH can read them.
Q_DECLARE_METATYPE(std::optional<QDateTime>)
Q_DECLARE_METATYPE(veltrune::KeepAwakeState)
Q_DECLARE_METATYPE(std::optional<veltrune::LocalAgentStatus>)
Q_DECLARE_METATYPE(veltrune::LocalJobState)

namespace {

// A middle dot with a space on each side joins the two parts of a detail.
const QString dot = QStringLiteral(" \u00B7 ");

// The result of parse is dereferenced directly, so each literal passed in must be a valid time.
QDateTime at(const char* iso) { return *VTTime::parse(QString::fromLatin1(iso)); }

// Detail defaults to none and live to false, which matches most expected values.
VTStatusValue status(const char* label, VTRole role, const char* symbol, std::optional<QString> detail = std::nullopt,
                     bool live = false) {
    return VTStatusValue(QString::fromUtf8(label), role, QString::fromUtf8(symbol), std::move(detail), live);
}

std::optional<QString> text(const char* literal) { return QString::fromUtf8(literal); }

// A grant is attached only when an end time is given. Its other two fields are fixed, and the
// tested outcomes do not depend on them.
KeepAwakeState keepAwakeState(const char* kind, std::optional<QString> until = std::nullopt,
                              std::optional<QString> code = std::nullopt) {
    KeepAwakeState state;
    state.kind = QString::fromUtf8(kind);
    if (until) {
        state.grant = KeepAwakeGrant{*until, false, QStringLiteral("user")};
    }
    state.code = std::move(code);
    return state;
}

// A status line with the three flags and the connectivity word.
std::optional<LocalAgentStatus> local(bool installed, bool enrolled, bool loaded, const char* connectivity = "online") {
    // The fields not set here keep their defaults.
    LocalAgentStatus status;
    status.installed = installed;
    status.enrolled = enrolled;
    status.loaded = loaded;
    status.connectivity = QString::fromUtf8(connectivity);
    return status;
}

} // namespace

class VTStatusTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // now is 12:00, the machine was seen seven minutes earlier, and the expected wake is 18:30 the
    // same day.
    void machine_data() {
        const QDateTime now = at("2025-03-04T12:00:00Z");
        const QDateTime seen = at("2025-03-04T11:53:00Z");
        const QDateTime wake = at("2025-03-04T18:30:00Z");
        const std::optional<QDateTime> none;
        const std::optional<QString> noText;
        QTest::addColumn<std::optional<QString>>("availability");
        QTest::addColumn<std::optional<QString>>("powerState");
        QTest::addColumn<std::optional<QDateTime>>("expectedWakeAt");
        QTest::addColumn<std::optional<QDateTime>>("lastSeenAt");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<VTStatusValue>("expected");

        // With no availability, the last-seen time is not used and the result is Unknown.
        QTest::addRow("no availability: can't check")
            << noText << noText << none << std::optional(seen) << now
            << status("Unknown", VTRole::neutral, "questionmark.circle", text("Can't check right now"));
        // Online always reads "Seen just now", even with an old last-seen time and an asleep power
        // state.
        QTest::addRow("online ignores last seen")
            << text("online") << text("asleep") << none << std::optional(at("2025-01-01T00:00:00Z")) << now
            << status("Online", VTRole::success, "circle.fill", text("Seen just now"));
        QTest::addRow("reconnecting with last seen")
            << text("reconnecting") << noText << none << std::optional(seen) << now
            << status("Reconnecting", VTRole::warning, "arrow.triangle.2.circlepath",
                      QStringLiteral("Lost contact ") + VTTime::relative(seen, now));
        QTest::addRow("reconnecting without last seen")
            << text("reconnecting") << noText << none << none << now
            << status("Reconnecting", VTRole::warning, "arrow.triangle.2.circlepath");
        // Asleep needs availability offline and power state asleep. The detail depends on which
        // dates exist: with both it reads "Since 11:53 · wakes 18:30" (in VTTime::clock form),
        // last seen alone gives just "Since…", wake alone gives "Asleep · wakes…", and neither
        // gives "Asleep".
        QTest::addRow("asleep with both dates")
            << text("offline") << text("asleep") << std::optional(wake) << std::optional(seen) << now
            << status("Asleep", VTRole::neutral, "moon.zzz",
                      QStringLiteral("Since ") + VTTime::clock(seen) + dot + QStringLiteral("wakes ") + VTTime::clock(wake));
        QTest::addRow("asleep with last seen only")
            << text("offline") << text("asleep") << none << std::optional(seen) << now
            << status("Asleep", VTRole::neutral, "moon.zzz", QStringLiteral("Since ") + VTTime::clock(seen));
        QTest::addRow("asleep with neither date")
            << text("offline") << text("asleep") << none << none << now
            << status("Asleep", VTRole::neutral, "moon.zzz", text("Asleep"));
        QTest::addRow("asleep with wake only")
            << text("offline") << text("asleep") << std::optional(wake) << none << now
            << status("Asleep", VTRole::neutral, "moon.zzz",
                      QStringLiteral("Asleep") + dot + QStringLiteral("wakes ") + VTTime::clock(wake));
        // An empty literal stands for no power state. With offline availability, no power state,
        // "offline" and "online" all give the same Offline value. The expected wake time is given
        // in the first row but left out of the detail.
        for (const char* power : {"", "offline", "online"}) {
            const std::optional<QString> powerState = *power ? text(power) : noText;
            QTest::addRow("offline, power %s, last seen", *power ? power : "absent")
                << text("offline") << powerState << std::optional(wake) << std::optional(seen) << now
                << status("Offline", VTRole::warning, "wifi.slash",
                          QStringLiteral("Last seen ") + VTTime::relative(seen, now) + dot + QStringLiteral("reason unknown"));
            QTest::addRow("offline, power %s, never seen", *power ? power : "absent")
                << text("offline") << powerState << none << none << now
                << status("Offline", VTRole::warning, "wifi.slash", text("Reason unknown"));
        }
        // An unlisted power state makes offline availability report updateRequired, but online
        // availability ignores it.
        QTest::addRow("offline with an unknown power state")
            << text("offline") << text("hibernating") << none << std::optional(seen) << now
            << VTStatusValue::updateRequired();
        QTest::addRow("online with an unknown power state")
            << text("online") << text("hibernating") << none << none << now
            << status("Online", VTRole::success, "circle.fill", text("Seen just now"));
        // Power states match case-sensitively, so "Asleep" counts as an unknown word.
        QTest::addRow("offline with a capitalised power state")
            << text("offline") << text("Asleep") << none << none << now << VTStatusValue::updateRequired();
        QTest::addRow("needs attention")
            << text("needs_attention") << noText << none << none << now
            << status("Needs setup", VTRole::warning, "exclamationmark.triangle",
                      text("Open Veltrune on this computer to finish setup"));
        // Removed carries no detail, even when a last-seen time exists.
        QTest::addRow("removed") << text("removed") << noText << none << std::optional(seen) << now
                                 << status("Removed", VTRole::neutral, "minus.circle");
        // Capitalised, empty and new availability words all give updateRequired. An empty string
        // is present but unknown, unlike the absent value in the first row, which gives Unknown.
        QTest::addRow("capitalised availability") << text("Online") << noText << none << none << now
                                                  << VTStatusValue::updateRequired();
        QTest::addRow("empty availability") << text("") << noText << none << none << now
                                            << VTStatusValue::updateRequired();
        QTest::addRow("new availability word") << text("hibernating") << noText << none << none << now
                                               << VTStatusValue::updateRequired();
    }
    void machine() {
        QFETCH(std::optional<QString>, availability);
        QFETCH(std::optional<QString>, powerState);
        QFETCH(std::optional<QDateTime>, expectedWakeAt);
        QFETCH(std::optional<QDateTime>, lastSeenAt);
        QFETCH(QDateTime, now);
        QFETCH(VTStatusValue, expected);
        // The second comparison checks that calling twice with the same arguments gives equal
        // values.
        QCOMPARE(VTStatus::machine(availability, powerState, expectedWakeAt, lastSeenAt, now), expected);
        // Pure: the same arguments give the same value.
        QCOMPARE(VTStatus::machine(availability, powerState, expectedWakeAt, lastSeenAt, now),
                 VTStatus::machine(availability, powerState, expectedWakeAt, lastSeenAt, now));
    }

    // The local agent status is checked first, and the hosted availability only once the agent is
    // installed, enrolled, loaded and reports a connectivity word with no fixed meaning.
    void thisMac_data() {
        const std::optional<QString> none;
        const VTStatusValue online = status("Online", VTRole::success, "circle.fill", text("Your phone can use this Mac"));
        const VTStatusValue connecting =
            status("Connecting\u2026", VTRole::warning, "arrow.triangle.2.circlepath", text("Reaching Veltrune"));
        const VTStatusValue needsRepair =
            status("Needs repair", VTRole::warning, "exclamationmark.triangle",
                   text("Veltrune no longer accepts this Mac's connection. Share this Mac again"));
        QTest::addColumn<std::optional<LocalAgentStatus>>("local");
        QTest::addColumn<std::optional<QString>>("hostedAvailability");
        QTest::addColumn<VTStatusValue>("expected");

        // With no local status yet, the result is Checking… whatever the hosted availability says.
        QTest::addRow("no status yet") << std::optional<LocalAgentStatus>() << text("online")
                                       << status("Checking\u2026", VTRole::neutral, "hourglass");
        // Not installed comes first and overrides a credential_rejected connectivity and online
        // availability.
        QTest::addRow("not installed wins over everything")
            << local(false, true, true, "credential_rejected") << text("online")
            << status("Not installed", VTRole::danger, "xmark.octagon", text("The Veltrune service isn't on this Mac"));
        QTest::addRow("neither enrolled nor loaded: not sharing")
            << local(true, false, false) << none
            << status("Not sharing", VTRole::neutral, "pause.circle", text("Your phone can't use this Mac"));
        // Enrolled but not loaded gives Stopped, ahead of credential_rejected connectivity.
        QTest::addRow("enrolled, not loaded")
            << local(true, true, false, "credential_rejected") << text("online")
            << status("Stopped", VTRole::warning, "stop.circle", text("The Veltrune service isn't running"));
        QTest::addRow("credential unavailable")
            << local(true, true, true, "credential_unavailable") << none
            << status("Needs repair", VTRole::warning, "exclamationmark.triangle",
                      text("This Mac's saved connection needs a one-time repair"));
        // A rejected credential gives Needs repair even while the hosted side says online.
        QTest::addRow("credential rejected though online") << local(true, true, true, "credential_rejected")
                                                           << text("online") << needsRepair;
        QTest::addRow("agent outdated")
            << local(true, true, true, "agent_outdated") << text("online")
            << status("Update needed", VTRole::warning, "arrow.down.circle",
                      text("Update Veltrune on this Mac to keep using it from your phone"));
        QTest::addRow("hosted outdated")
            << local(true, true, true, "hosted_outdated") << none
            << status("Waiting for Veltrune", VTRole::warning, "hourglass",
                      text("Veltrune's servers are being updated. This Mac will reconnect on its own"));
        // Each of these four connectivity words gives Connecting… even though the hosted side says
        // online.
        for (const char* word : {"stopped", "connecting", "offline", "hosted_unreachable"}) {
            QTest::addRow("connectivity %s", word) << local(true, true, true, word) << text("online") << connecting;
        }
        QTest::addRow("connected, no hosted availability") << local(true, true, true, "connected") << none << online;
        // An unlisted connectivity word does not give updateRequired. It falls through to the
        // hosted availability, which here gives Online.
        QTest::addRow("unlisted connectivity, online") << local(true, true, true, "mystery") << text("online") << online;
        // Connectivity words match case-sensitively, so the capitalised form is treated as
        // unlisted.
        QTest::addRow("capitalised connectivity is not a listed word")
            << local(true, true, true, "Credential_rejected") << none << online;
        // Hosted reconnecting and hosted offline both give the same Connecting… value.
        QTest::addRow("hosted reconnecting") << local(true, true, true, "connected") << text("reconnecting") << connecting;
        QTest::addRow("hosted offline") << local(true, true, true, "connected") << text("offline") << connecting;
        // The needs_attention and removed details differ from the ones machine() gives for the
        // same words.
        QTest::addRow("hosted needs attention")
            << local(true, true, true, "connected") << text("needs_attention")
            << status("Needs setup", VTRole::warning, "exclamationmark.triangle", text("Finish setup below"));
        QTest::addRow("hosted removed")
            << local(true, true, true, "connected") << text("removed")
            << status("Removed", VTRole::neutral, "minus.circle", text("Share this Mac again to use it"));
        // "asleep" is a power-state word, not an availability word, so here it gives
        // updateRequired, as a capitalised "Online" does.
        QTest::addRow("a power state is not an availability")
            << local(true, true, true, "connected") << text("asleep") << VTStatusValue::updateRequired();
        QTest::addRow("capitalised availability") << local(true, true, true, "connected") << text("Online")
                                                  << VTStatusValue::updateRequired();
    }
    void thisMac() {
        QFETCH(std::optional<LocalAgentStatus>, local);
        QFETCH(std::optional<QString>, hostedAvailability);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::thisMac(local, hostedAvailability), expected);
    }

    void job_data() {
        QTest::addColumn<LocalJobState>("state");
        QTest::addColumn<VTStatusValue>("expected");
        // In this mapping, only LocalJobState::unknown gives the shared unknown() value.
        QTest::addRow("running") << LocalJobState::running << status("Running", VTRole::success, "circle.fill");
        QTest::addRow("stopped") << LocalJobState::stopped << status("Stopped", VTRole::warning, "stop.circle");
        QTest::addRow("not installed") << LocalJobState::notInstalled
                                       << status("Not installed", VTRole::neutral, "minus.circle");
        QTest::addRow("unknown") << LocalJobState::unknown << VTStatusValue::unknown();
    }
    void job() {
        QFETCH(LocalJobState, state);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::job(state), expected);
    }

    void onlyPendingCommandsAreLive() {
        // Live is true only for pending. Every other state, including an unlisted word, gives a
        // value that is not live.
        for (const char* state : {"applied", "failed", "outcome_unknown", "other"}) {
            QVERIFY(!VTStatus::recoveryCommand(QString::fromLatin1(state)).live());
        }
        QVERIFY(VTStatus::recoveryCommand(QStringLiteral("pending")).live());
    }

    void recoveryHelper_data() {
        QTest::addColumn<QString>("presence");
        QTest::addColumn<VTStatusValue>("expected");
        // Every helper state uses the same symbol, and only label and role change. Lowercase
        // "unknown" gives unknown(), while capitalised, empty or new words give updateRequired.
        QTest::addRow("running") << QStringLiteral("running") << status("Running", VTRole::success, "lifepreserver");
        QTest::addRow("stopped") << QStringLiteral("stopped") << status("Stopped", VTRole::warning, "lifepreserver");
        QTest::addRow("not installed") << QStringLiteral("not_installed")
                                       << status("Not installed", VTRole::neutral, "lifepreserver");
        QTest::addRow("unknown") << QStringLiteral("unknown") << VTStatusValue::unknown();
        QTest::addRow("Unknown capitalised") << QStringLiteral("Unknown") << VTStatusValue::updateRequired();
        QTest::addRow("empty") << QString() << VTStatusValue::updateRequired();
        QTest::addRow("new word") << QStringLiteral("crashed") << VTStatusValue::updateRequired();
    }
    void recoveryHelper() {
        QFETCH(QString, presence);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::recoveryHelper(presence), expected);
    }

    void recoveryCommand_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<VTStatusValue>("expected");
        // Pending is the only state with the live flag set, and it has no detail.
        QTest::addRow("pending is live") << QStringLiteral("pending")
                                         << status("Requested", VTRole::info, "hourglass", std::nullopt, true);
        QTest::addRow("applied") << QStringLiteral("applied") << status("Done", VTRole::success, "checkmark.circle");
        QTest::addRow("failed") << QStringLiteral("failed") << status("Failed", VTRole::danger, "xmark.octagon");
        QTest::addRow("outcome unknown")
            << QStringLiteral("outcome_unknown")
            << status("Outcome unknown", VTRole::warning, "questionmark.circle",
                      text("Veltrune can't see the result from here. The computer shows Online when it's back."));
        // States match exactly, so a capitalised or new word gives updateRequired.
        QTest::addRow("Pending capitalised") << QStringLiteral("Pending") << VTStatusValue::updateRequired();
        QTest::addRow("new word") << QStringLiteral("queued") << VTStatusValue::updateRequired();
    }
    void recoveryCommand() {
        QFETCH(QString, state);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::recoveryCommand(state), expected);
    }

    void keepAwake_data() {
        // now is 12:00 and the grant ends at 13:30.
        const QDateTime now = at("2025-03-04T12:00:00Z");
        const QDateTime until = at("2025-03-04T13:30:00Z");
        QTest::addColumn<KeepAwakeState>("state");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<VTStatusValue>("expected");
        // An inactive state reads Off even when it carries a future grant.
        QTest::addRow("inactive") << keepAwakeState("inactive", QStringLiteral("2025-03-04T13:30:00Z")) << now
                                  << status("Off", VTRole::neutral, "cup.and.saucer");
        // The label shows the end in VTTime::clock form, and the detail is VTTime::remaining plus
        // " left" (about an hour and a half here).
        QTest::addRow("active until later")
            << keepAwakeState("active", QStringLiteral("2025-03-04T13:30:00Z")) << now
            << VTStatusValue(QStringLiteral("Kept awake until ") + VTTime::clock(until), VTRole::info,
                             QStringLiteral("cup.and.saucer"), VTTime::remaining(until, now) + QStringLiteral(" left"));
        // One second before the end, the remaining text is hard-coded as "1 s left", which fixes
        // the shortest wording.
        QTest::addRow("active one second before the end")
            << keepAwakeState("active", QStringLiteral("2025-03-04T12:00:01Z")) << now
            << VTStatusValue(QStringLiteral("Kept awake until ") + VTTime::clock(at("2025-03-04T12:00:01Z")),
                             VTRole::info, QStringLiteral("cup.and.saucer"), QStringLiteral("1 s left"));
        // An end equal to now already counts as over and gives Off, so a grant stays active only
        // while its end is strictly later than now.
        QTest::addRow("active ending exactly now")
            << keepAwakeState("active", QStringLiteral("2025-03-04T12:00:00Z")) << now
            << status("Off", VTRole::neutral, "cup.and.saucer");
        QTest::addRow("active ended") << keepAwakeState("active", QStringLiteral("2025-03-04T11:00:00Z")) << now
                                      << status("Off", VTRole::neutral, "cup.and.saucer");
        // Active with no grant, or with an end that does not parse, gives unknown() rather than
        // updateRequired.
        QTest::addRow("active without a grant") << keepAwakeState("active") << now << VTStatusValue::unknown();
        QTest::addRow("active with an unreadable end")
            << keepAwakeState("active", QStringLiteral("tomorrow")) << now << VTStatusValue::unknown();
        // The failed detail comes from keepAwakeFailure, so an absent code gives the generic
        // sentence.
        QTest::addRow("failed without a code")
            << keepAwakeState("failed") << now
            << status("Couldn't keep awake", VTRole::danger, "cup.and.saucer", text("Try again in a moment."));
        QTest::addRow("failed with a code")
            << keepAwakeState("failed", std::nullopt, QStringLiteral("machine_busy")) << now
            << status("Couldn't keep awake", VTRole::danger, "cup.and.saucer",
                      text("This Mac is busy. Try again in a moment."));
        // An unlisted or capitalised kind gives updateRequired, even with a valid grant.
        QTest::addRow("new kind") << keepAwakeState("scheduled") << now << VTStatusValue::updateRequired();
        QTest::addRow("Active capitalised") << keepAwakeState("Active", QStringLiteral("2025-03-04T13:30:00Z")) << now
                                            << VTStatusValue::updateRequired();
    }
    void keepAwake() {
        QFETCH(KeepAwakeState, state);
        QFETCH(QDateTime, now);
        QFETCH(VTStatusValue, expected);
        QCOMPARE(VTStatus::keepAwake(state, now), expected);
    }

    void keepAwakeFailure_data() {
        QTest::addColumn<std::optional<QString>>("code");
        QTest::addColumn<QString>("sentence");
        // Only exact, lowercase codes get their own sentence. An absent code and a code in
        // different case both fall back to "Try again in a moment."
        QTest::addRow("unsupported") << text("keep_awake_unsupported")
                                     << QStringLiteral("This computer can't be kept awake from Veltrune.");
        QTest::addRow("permission denied")
            << text("permission_denied") << QStringLiteral("macOS didn't allow it. Check Veltrune's permissions on this Mac.");
        QTest::addRow("deadline expired") << text("deadline_expired") << QStringLiteral("This Mac didn't answer in time.");
        QTest::addRow("machine busy") << text("machine_busy") << QStringLiteral("This Mac is busy. Try again in a moment.");
        QTest::addRow("request cancelled") << text("request_cancelled") << QStringLiteral("The request was cancelled.");
        QTest::addRow("absent") << std::optional<QString>() << QStringLiteral("Try again in a moment.");
        QTest::addRow("other code") << text("Machine_busy") << QStringLiteral("Try again in a moment.");
    }
    void keepAwakeFailure() {
        QFETCH(std::optional<QString>, code);
        QFETCH(QString, sentence);
        QCOMPARE(VTStatus::keepAwakeFailure(code), sentence);
    }
};

QTEST_GUILESS_MAIN(VTStatusTest)
#include "tst_VTStatus.moc"
