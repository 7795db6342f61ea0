/*
 * Builds the canned answers that start-up and refresh tests feed to the fake service and agent: an
 * agent status value, and JSON bodies for the health check, the machine list, a machine's
 * telemetry and its provider list. Single records come back as JSONValue, so tests can gather
 * several into one array and turn it into bytes with listAnswer; the other builders return
 * finished bytes. Revisions and timestamps are fixed strings, so only the arguments vary between
 * tests.
 */
#pragma once

#include "hosted/json/JSONValue.h"
#include "hosted/local/LocalAgentStatus.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace veltrune::test {

// Answers of the hosted service and the local agent that start-up and refresh tests share.

// The agent's status: installed and loaded, enrolled or not, with this machine and owner.
inline LocalAgentStatus agentStatus(bool enrolled, std::optional<QString> machineId = std::nullopt,
                                    std::optional<QString> ownerId = std::nullopt) {
    // Starts from a default status; installed, loaded and online connectivity are fixed, so
    // callers vary only enrollment and the two ids.
    LocalAgentStatus status;
    status.installed = true;
    status.loaded = true;
    status.enrolled = enrolled;
    status.connectivity = QStringLiteral("online");
    status.machineId = std::move(machineId);
    // Leaving either id out keeps it empty, which the refresh tests use for an agent that reports
    // no machine.
    status.ownerId = std::move(ownerId);
    return status;
}

// The refresh tests read ok false as an unreachable service and take emailDeliveryConfigured as
// whether sign-up is available.
inline QByteArray healthAnswer(bool ok, bool emailDelivery) {
    return JSONValue::object({{QStringLiteral("ok"), ok},
                              {QStringLiteral("service"), QStringLiteral("veltrune-hosted")},
                              {QStringLiteral("emailDeliveryConfigured"), emailDelivery}})
        .data();
}

// Every machine gets revision r1 and platform macos; only id, name and availability differ between
// records.
inline JSONValue machineRecord(const QString& id, const QString& name, const QString& availability,
                               std::optional<QString> lastSeenAt = std::nullopt) {
    JSONValue machine = JSONValue::object({{QStringLiteral("id"), id},
                                           {QStringLiteral("name"), name},
                                           {QStringLiteral("platform"), QStringLiteral("macos")},
                                           {QStringLiteral("revision"), QStringLiteral("r1")},
                                           {QStringLiteral("availability"), availability}});
    // lastSeenAt is added only when given, so otherwise the key is absent rather than null.
    if (lastSeenAt) {
        machine.set(QStringLiteral("lastSeenAt"), *lastSeenAt);
    }
    return machine;
}

// An empty array gives an empty JSON list, the answer for no machines or no providers.
inline QByteArray listAnswer(JSONValue::Array elements) {
    return JSONValue(std::move(elements)).data();
}

// One provider sign-in inside the telemetry answer, always in the authenticated state with
// revision p-1.
inline JSONValue providerAuthRecord(const QString& machineId, const QString& installationId) {
    return JSONValue::object(
        {{QStringLiteral("machineId"), machineId},
         {QStringLiteral("providerInstallationId"), installationId},
         {QStringLiteral("providerId"), QStringLiteral("claude-code")},
         {QStringLiteral("displayLabel"), QStringLiteral("Claude Code")},
         {QStringLiteral("revision"), QStringLiteral("p-1")},
         {QStringLiteral("reauthSupported"), true},
         {QStringLiteral("state"), JSONValue::object({{QStringLiteral("status"), QStringLiteral("authenticated")},
                                                      {QStringLiteral("observedAt"), QStringLiteral("2025-01-01T00:00:00Z")}})}});
}

// GET "/v1/machines/{id}/telemetry" for the machine, with one provider's sign-in per id.
inline QByteArray opsAnswer(const QString& machineId, const QString& powerState,
                            const QStringList& providerIds = {}) {
    // One sign-in record per id, in the order given; no ids leave the providers array empty.
    JSONValue::Array providers;
    for (const QString& id : providerIds) {
        providers.push_back(providerAuthRecord(machineId, id));
    }
    const JSONValue telemetry = JSONValue::object({{QStringLiteral("machineId"), machineId},
                                                   {QStringLiteral("machineName"), QStringLiteral("Studio")},
                                                   {QStringLiteral("revision"), QStringLiteral("t-1")},
                                                   {QStringLiteral("powerState"), powerState},
                                                   {QStringLiteral("stale"), false},
                                                   {QStringLiteral("telemetrySupported"), true}});
    // Keep-awake is inactive, with a range of 900 to 28800 seconds, that is 15 minutes to 8 hours.
    const JSONValue keepAwake = JSONValue::object(
        {{QStringLiteral("machineId"), machineId},
         {QStringLiteral("revision"), QStringLiteral("ka-1")},
         {QStringLiteral("minDurationSeconds"), 900},
         {QStringLiteral("maxDurationSeconds"), 28800},
         {QStringLiteral("keepAwakeSupported"), true},
         {QStringLiteral("scheduledWakeSupported"), false},
         {QStringLiteral("state"), JSONValue::object({{QStringLiteral("kind"), QStringLiteral("inactive")},
                                                      {QStringLiteral("observedAt"), QStringLiteral("2025-01-01T00:00:00Z")}})}});
    // The sentinel is running but lists no supported commands.
    const JSONValue sentinel = JSONValue::object({{QStringLiteral("machineId"), machineId},
                                                  {QStringLiteral("revision"), QStringLiteral("s-1")},
                                                  {QStringLiteral("presence"), QStringLiteral("running")},
                                                  {QStringLiteral("supportedCommands"), JSONValue::Array{}}});
    // The four sections are joined into one object and serialized.
    return JSONValue::object({{QStringLiteral("telemetry"), telemetry},
                              {QStringLiteral("keepAwake"), keepAwake},
                              {QStringLiteral("sentinel"), sentinel},
                              {QStringLiteral("providers"), JSONValue(providers)}})
        .data();
}

// An entry of the machine's provider list; health is the field tests vary, for example ready or
// unknown.
inline JSONValue providerRecord(const QString& id, const QString& machineId, const QString& health) {
    return JSONValue::object({{QStringLiteral("id"), id},
                              {QStringLiteral("machineId"), machineId},
                              {QStringLiteral("providerId"), QStringLiteral("claude-code")},
                              {QStringLiteral("displayLabel"), QStringLiteral("Claude Code")},
                              {QStringLiteral("health"), health},
                              {QStringLiteral("observedAt"), QStringLiteral("2025-01-01T00:00:00Z")},
                              {QStringLiteral("capabilities"), JSONValue::Array{}},
                              {QStringLiteral("models"), JSONValue::Array{}}});
}

} // namespace veltrune::test
