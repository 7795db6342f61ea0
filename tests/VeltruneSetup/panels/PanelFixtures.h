/*
 * Builds the test values the panel tests share: agent statuses, machine and keep-awake records,
 * step-up prompts and the service's JSON replies, all using the machine id "machine-1" and the
 * operation "machine.remove". The confirmation helpers work together. startConfirmation queues the
 * challenge reply on the fixture's transport, then runs the store's confirmation through
 * recordConfirmation. recordConfirmation writes the receipt or the HostedError into a shared
 * ConfirmationOutcome and marks it done, so a test can inspect it after answering the prompt.
 * snapshotDialog pictures a separate dialog window in the light and dark schemes, then puts the
 * harness's scheme back.
 */
#pragma once

#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/components/ViewTasks.h"

#include "hosted/client/HostedError.h"
#include "hosted/client/StepUpRequirement.h"
#include "hosted/json/JSONValue.h"
#include "hosted/local/LocalAgentStatus.h"
#include "hosted/records/KeepAwakeView.h"
#include "hosted/records/MachineOpsView.h"
#include "hosted/records/MachineView.h"
#include "hosted/store/StepUpPrompt.h"

#include <QDialog>
#include <QDir>
#include <QImage>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace veltrune::test {

// The agent's status for this Mac enrolled for the default user, with the given connectivity.
inline LocalAgentStatus enrolledStatus(const QString& connectivity) {
    LocalAgentStatus status;
    status.installed = true;
    status.loaded = true;
    status.enrolled = true;
    status.connectivity = connectivity;
    status.machineId = QStringLiteral("machine-1");
    // The owner is the default user's id, so a store signed in as that user treats this enrollment
    // as its own; tests that want another user's enrollment overwrite the field afterwards.
    status.ownerId = StoreFixture::defaultUser().id;
    status.installationId = QStringLiteral("installation-1");
    return status;
}

// Uses the same id as enrolledStatus's machineId, so the two describe one computer, reported
// online.
inline MachineView thisMachine() {
    MachineView machine;
    machine.id = QStringLiteral("machine-1");
    machine.name = QStringLiteral("Ada's MacBook Pro");
    machine.availability = QStringLiteral("online");
    return machine;
}

// Keep-awake limits in seconds for machine-1 in the idle state; keep-awake itself is always
// supported, and scheduledWake only decides whether a scheduled wake is, defaulting to true.
inline KeepAwakeView keepAwakeLimits(std::int64_t minSeconds, std::int64_t maxSeconds, bool scheduledWake = true) {
    KeepAwakeView view;
    view.machineId = QStringLiteral("machine-1");
    view.revision = QStringLiteral("rev-1");
    view.state.kind = QStringLiteral("idle");
    view.minDurationSeconds = minSeconds;
    view.maxDurationSeconds = maxSeconds;
    view.keepAwakeSupported = true;
    view.scheduledWakeSupported = scheduledWake;
    return view;
}

// Machine operations holding only the given keep-awake view; every other field keeps its default.
inline MachineOpsView opsWith(const KeepAwakeView& keepAwake) {
    MachineOpsView ops;
    ops.keepAwake = keepAwake;
    return ops;
}

// A pending prompt as the store makes it, for a challenge accepting `accepted`.
inline StepUpPrompt promptFor(QStringList accepted, bool passkeyOffered = false, bool recoveryAccepted = true,
                              std::optional<std::int64_t> digits = std::nullopt) {
    StepUpPrompt prompt;
    // A fresh id on every call, so two prompts made here never share an id.
    prompt.id = QUuid::createUuid();
    prompt.operation = QStringLiteral("machine.remove");
    prompt.purpose = QStringLiteral("To remove a computer");
    prompt.challenge.challengeId = QStringLiteral("challenge-1");
    prompt.challenge.operation = prompt.operation;
    prompt.challenge.bindingHash = QStringLiteral("bind-1");
    // Codes are copied in the given order; an empty list gives an empty accepted list.
    for (const QString& code : accepted) {
        prompt.challenge.accepted.push_back(code);
    }
    // Code settings are added only when digits are given, always with a period of 30: digits 6
    // yields Totp{6, 30}. Without digits the challenge has no code settings.
    if (digits) {
        prompt.challenge.totp = StepUpChallenge::Totp{*digits, 30};
    }
    prompt.challenge.recoveryCodeAccepted = recoveryAccepted;
    prompt.challenge.expiresAt = QStringLiteral("2030-01-01T00:00:00Z");
    prompt.passkeyOffered = passkeyOffered;
    return prompt;
}

// The service's step-up challenge for "machine.remove" accepting a password and a code.
inline QByteArray challengeJSON(const QString& id) {
    // Only challengeId is substituted; every other field is fixed, and recovery codes are refused,
    // unlike promptFor's default of accepting them.
    return QStringLiteral("{\"challengeId\":\"%1\",\"operation\":\"machine.remove\",\"bindingHash\":\"bind-1\","
                          "\"accepted\":[\"password\",\"totp\"],\"recoveryCodeAccepted\":false,"
                          "\"expiresAt\":\"2030-01-01T00:00:00Z\"}")
        .arg(id)
        .toUtf8();
}

// A receipt for the DELETE of machine.remove with the given id, built through JSONValue and
// returned as its bytes.
inline QByteArray receiptJSON(const QString& id) {
    return JSONValue::object({{QStringLiteral("receiptId"), id},
                              {QStringLiteral("operation"), QStringLiteral("machine.remove")},
                              {QStringLiteral("method"), QStringLiteral("DELETE")},
                              {QStringLiteral("expiresAt"), QStringLiteral("2030-01-01T00:00:00Z")}})
        .data();
}

// How a confirmation the store is waiting on ended.
struct ConfirmationOutcome {
    // Turns true only after the awaited task returned a receipt or threw a HostedError, and at
    // most one of receipt and error is then set.
    bool done = false;
    std::optional<QString> receipt;
    std::optional<HostedError> error;
};

// Only HostedError is caught, so any other exception escapes this task and leaves done false. The
// outcome is held by shared pointer so that it outlives the task launched in startConfirmation.
inline QCoro::Task<void> recordConfirmation(QCoro::Task<QString> task, std::shared_ptr<ConfirmationOutcome> outcome) {
    try {
        outcome->receipt = co_await std::move(task);
    } catch (const HostedError& error) {
        outcome->error = error;
    }
    outcome->done = true;
}

// Starts a confirmation of DELETE "/v1/machines/m-1" whose challenge the service answers with
// `challenge` (the store must be signed in); the prompt is pending once the harness settles.
inline std::shared_ptr<ConfirmationOutcome> startConfirmation(ScreenHarness& h, const QByteArray& challenge) {
    // The reply is queued before the confirmation starts, so the store's first request receives
    // this challenge.
    h.fixture.transport().reply(200, challenge);
    auto outcome = std::make_shared<ConfirmationOutcome>();
    StepUpRequirement requirement;
    requirement.operation = QStringLiteral("machine.remove");
    launchTask(recordConfirmation(h.store().confirmItsYou(requirement, QStringLiteral("DELETE"),
                                                          QStringLiteral("/v1/machines/m-1"), std::nullopt),
                                  outcome),
               "confirmation under test");
    // Settling runs the launched task until it waits on the user, so the prompt is pending and the
    // outcome not yet done when this returns.
    h.settle();
    return outcome;
}

// Pictures of a dialog (a sheet is a window of its own) in both appearances, beside the
// harness's own: <build>/snapshots/screens/<name>-light.png and -dark.png.
inline QStringList snapshotDialog(ScreenHarness& h, QWidget* dialog, const QString& name) {
    const QString dir = QStringLiteral(VELTRUNE_PANELS_SNAPSHOT_DIR);
    QDir().mkpath(dir);
    QStringList paths;
    // Remembered so that the scheme can be restored below and later snapshots in the same test see
    // the scheme they expect.
    const ColorScheme before = h.ui().env().colorScheme();
    for (ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        h.ui().setScheme(scheme);
        // Settle after each switch so the dialog has repainted in the new scheme before it is
        // grabbed.
        h.settle();
        const QString path = dir + QLatin1Char('/') + name +
                             (scheme == ColorScheme::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png"));
        // Only saved files are returned, so a caller can check for two paths to know that both
        // pictures were written.
        if (dialog->grab().save(path)) {
            paths.append(path);
        }
    }
    h.ui().setScheme(before);
    h.settle();
    return paths;
}

} // namespace veltrune::test
