/*
 * Builds sample provider records (a machine, installations, sign-in views and a full machine
 * operations view) with fixed ids, revisions and times, and encodes them as the JSON bodies the
 * service sends. Tests queue answer(record) as a reply on a fake transport or loopback server, let
 * the store parse it, and then compare the store's state with the same record. The json overloads
 * encode nested values, the answer overloads turn a record into a whole body, and problemBody
 * makes an error body. Every builder pins machineId to "mac-1", so records built separately belong
 * to one machine and compare equal.
 */
#pragma once

#include "hosted/client/HostedAPI.h"
#include "hosted/json/JSONValue.h"
#include "hosted/records/MachineOpsView.h"
#include "hosted/records/MachineView.h"
#include "hosted/records/ProviderAuthView.h"
#include "hosted/records/ProviderInstallation.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The service's answers about providers, built as records and written as the service writes
// them, for the provider and provider sign-in tests.
namespace veltrune::test::providers {

// One observation time shared by installation, auth and ops, so records built in separate calls
// compare equal field by field.
inline const QString observed = QStringLiteral("2026-01-01T00:00:00Z");

// The default id matches the machineId that every other builder here hardcodes. Tests that pass
// another id, such as "mac/1", change only the machine record and the request paths built from it.
// The last field is left empty.
inline MachineView machine(const QString& id = QStringLiteral("mac-1"), const QString& name = QStringLiteral("Studio")) {
    return MachineView{id, name, QStringLiteral("macos"), QStringLiteral("r1"), QStringLiteral("online"), std::nullopt};
}

// Installation on the fixed machine. Members not set here keep ProviderInstallation's defaults,
// and json() writes capabilities and models as empty arrays whatever the record holds.
inline ProviderInstallation installation(const QString& id, const QString& label, const QString& health,
                                         const QString& providerId = QStringLiteral("codex")) {
    ProviderInstallation value;
    value.id = id;
    value.machineId = QStringLiteral("mac-1");
    value.providerId = providerId;
    value.displayLabel = label;
    value.health = health;
    value.observedAt = observed;
    return value;
}

// Device-code challenge with a fixed kind, user code and expiry. The parameters come in a
// different order from the aggregate: complete is the first argument but goes in after uri.
inline ProviderAuthChallenge challenge(std::optional<QString> complete, std::optional<QString> uri,
                                       std::optional<QString> url) {
    return ProviderAuthChallenge{QStringLiteral("device_code"), QStringLiteral("ABCD-EFGH"), std::move(uri),
                                 std::move(complete), std::move(url), QStringLiteral("2026-01-01T00:10:00Z")};
}

// Sign-in view for one installation. The defaults give a view that supports re-auth, carries
// revision "a1", a default label, no detail and no pending challenge, so most tests only pass an
// id and a status.
inline ProviderAuthView auth(const QString& installationId, const QString& status,
                             std::optional<ProviderAuthChallenge> pending = std::nullopt, bool reauthSupported = true,
                             const QString& label = QStringLiteral("Codex"), std::optional<QString> detail = std::nullopt,
                             const QString& revision = QStringLiteral("a1")) {
    ProviderAuthView view;
    view.machineId = QStringLiteral("mac-1");
    view.providerInstallationId = installationId;
    view.providerId = QStringLiteral("codex");
    view.displayLabel = label;
    view.revision = revision;
    // The state's second member is always empty, and json() never writes it.
    view.state = ProviderAuthState{status, std::nullopt, std::move(detail), observed};
    view.challenge = std::move(pending);
    view.reauthSupported = reauthSupported;
    return view;
}

// Wraps the given sign-in views in fixed telemetry, keep-awake and sentinel parts, so two calls
// with equal provider lists compare equal. Tests rely on this when they check ops({}) against the
// stored view. keepAwakeSupported and scheduledWakeSupported are not set here and keep their
// defaults, but answer() still writes them.
inline MachineOpsView ops(std::vector<ProviderAuthView> providers) {
    MachineOpsView view;
    view.telemetry.machineId = QStringLiteral("mac-1");
    view.telemetry.machineName = QStringLiteral("Studio");
    view.telemetry.revision = QStringLiteral("t1");
    view.telemetry.powerState = QStringLiteral("awake");
    view.telemetry.stale = false;
    view.telemetry.telemetrySupported = true;
    view.keepAwake.machineId = QStringLiteral("mac-1");
    view.keepAwake.revision = QStringLiteral("k1");
    view.keepAwake.state.kind = QStringLiteral("idle");
    view.keepAwake.state.observedAt = observed;
    // The keep-awake bounds are in seconds: 60 to 3600, that is, one minute to one hour.
    view.keepAwake.minDurationSeconds = 60;
    view.keepAwake.maxDurationSeconds = 3600;
    view.sentinel.machineId = QStringLiteral("mac-1");
    view.sentinel.revision = QStringLiteral("s1");
    view.sentinel.presence = QStringLiteral("present");
    view.providers = std::move(providers);
    return view;
}

// Encodes one installation under the service's field names. Capabilities and models are always
// written as empty arrays, matching records from installation(), which sets neither.
inline JSONValue json(const ProviderInstallation& value) {
    return JSONValue::object({
        {QStringLiteral("id"), value.id},
        {QStringLiteral("machineId"), value.machineId},
        {QStringLiteral("providerId"), value.providerId},
        {QStringLiteral("displayLabel"), value.displayLabel},
        {QStringLiteral("health"), value.health},
        {QStringLiteral("observedAt"), value.observedAt},
        {QStringLiteral("capabilities"), JSONValue::Array{}},
        {QStringLiteral("models"), JSONValue::Array{}},
    });
}

// Body for a providers list: a top-level JSON array in input order. An empty list gives [].
inline QByteArray answer(const std::vector<ProviderInstallation>& list) {
    JSONValue::Array elements;
    for (const ProviderInstallation& value : list) {
        elements.push_back(json(value));
    }
    return JSONValue(elements).data();
}

// Encodes a sign-in view. Optional parts are added only when present: state detail, the challenge,
// and each of the challenge's texts. Absent values are therefore left out of the object instead of
// being written as null.
inline JSONValue json(const ProviderAuthView& view) {
    JSONValue state = JSONValue::object({{QStringLiteral("status"), view.state.status},
                                         {QStringLiteral("observedAt"), view.state.observedAt}});
    if (view.state.detail) {
        state.set(QStringLiteral("detail"), *view.state.detail);
    }
    JSONValue value = JSONValue::object({
        {QStringLiteral("machineId"), view.machineId},
        {QStringLiteral("providerInstallationId"), view.providerInstallationId},
        {QStringLiteral("providerId"), view.providerId},
        {QStringLiteral("displayLabel"), view.displayLabel},
        {QStringLiteral("revision"), view.revision},
        {QStringLiteral("state"), state},
        {QStringLiteral("reauthSupported"), view.reauthSupported},
    });
    // kind and expiresAt are always written; the four optional texts follow through put.
    if (view.challenge) {
        const ProviderAuthChallenge& pending = *view.challenge;
        JSONValue challenge = JSONValue::object({{QStringLiteral("kind"), pending.kind},
                                                 {QStringLiteral("expiresAt"), pending.expiresAt}});
        // Adds the key only when the text is set. The keys are plain ASCII literals, so fromLatin1
        // turns them into QString without loss.
        const auto put = [&challenge](const char* key, const std::optional<QString>& text) {
            if (text) {
                challenge.set(QString::fromLatin1(key), *text);
            }
        };
        put("userCode", pending.userCode);
        put("verificationUri", pending.verificationUri);
        put("verificationUriComplete", pending.verificationUriComplete);
        put("url", pending.url);
        value.set(QStringLiteral("challenge"), challenge);
    }
    return value;
}

// Body for a single sign-in view: the same object json() builds, as bytes.
inline QByteArray answer(const ProviderAuthView& view) {
    return json(view).data();
}

// Body for an ops view: objects for telemetry, keepAwake (its state nested) and sentinel, plus a
// providers array in the view's order. supportedCommands is always empty because MachineOpsView as
// built by ops() holds none.
inline QByteArray answer(const MachineOpsView& view) {
    JSONValue::Array providers;
    for (const ProviderAuthView& provider : view.providers) {
        providers.push_back(json(provider));
    }
    return JSONValue::object({
                                 {QStringLiteral("telemetry"),
                                  JSONValue::object({
                                      {QStringLiteral("machineId"), view.telemetry.machineId},
                                      {QStringLiteral("machineName"), view.telemetry.machineName},
                                      {QStringLiteral("revision"), view.telemetry.revision},
                                      {QStringLiteral("powerState"), view.telemetry.powerState},
                                      {QStringLiteral("stale"), view.telemetry.stale},
                                      {QStringLiteral("telemetrySupported"), view.telemetry.telemetrySupported},
                                  })},
                                 {QStringLiteral("keepAwake"),
                                  JSONValue::object({
                                      {QStringLiteral("machineId"), view.keepAwake.machineId},
                                      {QStringLiteral("revision"), view.keepAwake.revision},
                                      {QStringLiteral("state"),
                                       JSONValue::object({{QStringLiteral("kind"), view.keepAwake.state.kind},
                                                          {QStringLiteral("observedAt"), view.keepAwake.state.observedAt}})},
                                      {QStringLiteral("minDurationSeconds"), view.keepAwake.minDurationSeconds},
                                      {QStringLiteral("maxDurationSeconds"), view.keepAwake.maxDurationSeconds},
                                      {QStringLiteral("keepAwakeSupported"), view.keepAwake.keepAwakeSupported},
                                      {QStringLiteral("scheduledWakeSupported"), view.keepAwake.scheduledWakeSupported},
                                  })},
                                 {QStringLiteral("sentinel"),
                                  JSONValue::object({
                                      {QStringLiteral("machineId"), view.sentinel.machineId},
                                      {QStringLiteral("revision"), view.sentinel.revision},
                                      {QStringLiteral("presence"), view.sentinel.presence},
                                      {QStringLiteral("supportedCommands"), JSONValue::Array{}},
                                  })},
                                 {QStringLiteral("providers"), JSONValue(providers)},
                             })
        .data();
}

// A problem answer's body.
inline QByteArray problemBody(int status, const QString& code) {
    // For example, problemBody(404, "provider_not_found") gives an object with status 404 and code
    // "provider_not_found", which tests send as the body of a 404 reply.
    return JSONValue::object({{QStringLiteral("status"), status}, {QStringLiteral("code"), code}}).data();
}

} // namespace veltrune::test::providers
