// The store's own cost of one refresh() pass: the agent's status, health and helper job, the
// health check, the machine list, this Mac's telemetry and its 10 providers, all answered at
// once by fakes, so what is measured is decoding, publishing and the coroutines around them.
// Prints the median CPU time per pass; the goal is under 5 ms.
#include "hosted/json/JSONValue.h"
#include "tests/support/StoreFixture.h"
#include "tests/support/TaskRunner.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace veltrune;
using namespace veltrune::test;

namespace {

// Sorts its own copy and takes the middle value for an odd count or the mean of the two middle
// values for an even one; for {3, 1, 2, 4} it sorts to 1, 2, 3, 4, middle is 2, and the result is
// (2 + 3) / 2 = 2.5.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Reads the CPU time used so far by the whole process rather than wall time, so time spent waiting
// is not counted; 1 s plus 500000 ns gives 1e6 + 500 = 1000500 microseconds.
double cpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// The same id goes into status.machineId, the first machine entry, the telemetry, keepAwake and
// sentinel sections and every provider entry, so all the fake answers describe one machine.
const QString machineId = QStringLiteral("mac-1");

// Builds the machine-list reply with three entries: index 0 carries machineId, and indexes 1 and 2
// become "other-1" and "other-2".
QByteArray machines() {
    JSONValue::Array list;
    for (int index = 0; index < 3; ++index) {
        list.push_back(JSONValue::object({{QStringLiteral("id"), index == 0 ? machineId : QStringLiteral("other-%1").arg(index)},
                                          {QStringLiteral("name"), QStringLiteral("Studio")},
                                          {QStringLiteral("platform"), QStringLiteral("macos")},
                                          {QStringLiteral("revision"), QStringLiteral("r1")},
                                          {QStringLiteral("availability"), QStringLiteral("online")},
                                          {QStringLiteral("lastSeenAt"), QStringLiteral("2025-01-01T00:00:00Z")}}));
    }
    // Serialised once into bytes, which are what the fake transport replies with.
    return JSONValue(list).data();
}

// A small state object of a kind and a fixed time, used below as the keepAwake state "inactive".
JSONValue observed(const char* kind) {
    return JSONValue::object({{QStringLiteral("kind"), kind}, {QStringLiteral("observedAt"), QStringLiteral("2025-01-01T00:00:00Z")}});
}

// Builds the one reply that holds four sections (telemetry, keepAwake, sentinel and providers);
// the providers section holds one auth entry per provider.
QByteArray telemetry(int providers) {
    JSONValue::Array auth;
    // Installation ids run pi-0 to pi-(n-1), the same ids that providers() gives its entries.
    for (int index = 0; index < providers; ++index) {
        auth.push_back(JSONValue::object(
            {{QStringLiteral("machineId"), machineId},
             {QStringLiteral("providerInstallationId"), QStringLiteral("pi-%1").arg(index)},
             {QStringLiteral("providerId"), QStringLiteral("provider-%1").arg(index)},
             {QStringLiteral("displayLabel"), QStringLiteral("Provider %1").arg(index)},
             {QStringLiteral("revision"), QStringLiteral("p-1")},
             {QStringLiteral("reauthSupported"), true},
             {QStringLiteral("state"), JSONValue::object({{QStringLiteral("status"), QStringLiteral("authenticated")},
                                                          {QStringLiteral("observedAt"), QStringLiteral("2025-01-01T00:00:00Z")}})}}));
    }
    // The readings mix integer literals with cpuPercent, which goes through JSONValue::number to
    // carry the fraction 12.5.
    const JSONValue reading = JSONValue::object({{QStringLiteral("observedAt"), QStringLiteral("2025-01-01T00:00:00Z")},
                                                 {QStringLiteral("powerSource"), QStringLiteral("ac")},
                                                 {QStringLiteral("batteryPercent"), 80},
                                                 {QStringLiteral("cpuPercent"), JSONValue::number(12.5)},
                                                 {QStringLiteral("uptimeSeconds"), 86400}});
    return JSONValue::object(
               {{QStringLiteral("telemetry"),
                 JSONValue::object({{QStringLiteral("machineId"), machineId},
                                    {QStringLiteral("machineName"), QStringLiteral("Studio")},
                                    {QStringLiteral("revision"), QStringLiteral("t-1")},
                                    {QStringLiteral("powerState"), QStringLiteral("online")},
                                    {QStringLiteral("lastSeenAt"), QStringLiteral("2025-01-01T00:00:00Z")},
                                    {QStringLiteral("telemetry"), reading},
                                    {QStringLiteral("stale"), false},
                                    {QStringLiteral("telemetrySupported"), true}})},
                {QStringLiteral("keepAwake"),
                 JSONValue::object({{QStringLiteral("machineId"), machineId},
                                    {QStringLiteral("revision"), QStringLiteral("ka-1")},
                                    {QStringLiteral("minDurationSeconds"), 900},
                                    {QStringLiteral("maxDurationSeconds"), 28800},
                                    {QStringLiteral("keepAwakeSupported"), true},
                                    {QStringLiteral("scheduledWakeSupported"), true},
                                    {QStringLiteral("state"), observed("inactive")}})},
                {QStringLiteral("sentinel"),
                 JSONValue::object({{QStringLiteral("machineId"), machineId},
                                    {QStringLiteral("revision"), QStringLiteral("s-1")},
                                    {QStringLiteral("presence"), QStringLiteral("running")},
                                    {QStringLiteral("supportedCommands"), JSONValue::array({"restart_agent"})}})},
                {QStringLiteral("providers"), JSONValue(auth)}})
        .data();
}

// Builds the provider-list reply; with count 10, indexes 0, 3, 6 and 9 get "auth_required" and the
// other six "ready", so each pass decodes both health values.
QByteArray providers(int count) {
    JSONValue::Array list;
    for (int index = 0; index < count; ++index) {
        list.push_back(JSONValue::object(
            {{QStringLiteral("id"), QStringLiteral("pi-%1").arg(index)},
             {QStringLiteral("machineId"), machineId},
             {QStringLiteral("providerId"), QStringLiteral("provider-%1").arg(index)},
             {QStringLiteral("displayLabel"), QStringLiteral("Provider %1").arg(index)},
             {QStringLiteral("health"), index % 3 == 0 ? QStringLiteral("auth_required") : QStringLiteral("ready")},
             {QStringLiteral("observedAt"), QStringLiteral("2025-01-01T00:00:00Z")},
             {QStringLiteral("engineVersion"), QStringLiteral("1.0.31")},
             {QStringLiteral("capabilities"), JSONValue::array({"chat", "resume", "tools"})},
             {QStringLiteral("models"), JSONValue::array({JSONValue::object({{QStringLiteral("id"), QStringLiteral("opus")},
                                                                             {QStringLiteral("name"), QStringLiteral("Opus")}})})}}));
    }
    return JSONValue(list).data();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The first argument sets the pass count; toInt gives 0 for text that is not a number, which
    // std::max raises to 1, and with no argument it is 1000.
    const int passes = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 1000;
    // Used for both generated replies and for the check that the store ends up with exactly this
    // many providers.
    constexpr int providerCount = 10;

    StoreFixture fixture;
    // The agent status answered on each pass: installed, loaded, enrolled and online, naming the
    // same machine and, as owner, the fixture's default user.
    LocalAgentStatus status;
    status.installed = true;
    status.loaded = true;
    status.enrolled = true;
    status.connectivity = QStringLiteral("online");
    status.machineId = machineId;
    status.ownerId = StoreFixture::defaultUser().id;
    const LocalAgentHealth agentHealth{true, LocalAgentHealth::agentService(), QStringLiteral("3.2.0"), std::nullopt,
                                       QStringLiteral("online")};
    // The fake agent reports the sentinel job as running.
    fixture.agent->jobs[QStringLiteral("com.veltrune.sentinel")] = LocalJobState::running;
    // Sign-in happens before store() is taken and before any refresh, so every pass runs with the
    // default user signed in.
    fixture.signIn();
    TestStore& store = fixture.store();

    // The four reply bodies are built once here, outside the timed loop, so building and
    // serialising the JSON is never part of a measured pass.
    const QByteArray health = JSONValue::object({{QStringLiteral("ok"), true},
                                                 {QStringLiteral("service"), QStringLiteral("veltrune-hosted")},
                                                 {QStringLiteral("emailDeliveryConfigured"), true}})
                                  .data();
    const QByteArray machineList = machines();
    const QByteArray ops = telemetry(providerCount);
    const QByteArray providerList = providers(providerCount);
    // Queuing the answers happens inside the timed span as well as refresh(), so each sample
    // includes that small cost.
    const auto onePass = [&] {
        // Queued afresh for every pass: the fake hands out its answers by moving them.
        fixture.agent->answer(QStringLiteral("status"), status);
        // Assigned again on every pass together with the queued status.
        fixture.agent->healthAnswer = agentHealth;
        // Four replies are queued per pass; the check after the timed loop requires queued() to be
        // 0, so each pass has to use up all four.
        fixture.transport().reply(200, health);
        fixture.transport().reply(200, machineList);
        fixture.transport().reply(200, ops);
        fixture.transport().reply(200, providerList);
        // The pass ends when runTask returns for this refresh() task.
        runTask(store.refresh());
    };

    // Fifty untimed passes warm up before the result is checked and measurement starts.
    for (int index = 0; index < 50; ++index) {
        onePass();
    }
    // Fails with exit code 1 unless the warm-up left a machine, exactly providerCount providers
    // and no errors, so a broken refresh cannot pass as a fast one.
    if (!store.machine() || store.providers().size() != std::size_t(providerCount) || !store.errors().isEmpty()) {
        std::fprintf(stderr, "the refresh did not load what it should\n");
        return 1;
    }

    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(passes));
    // Each sample is the difference of two CPU-time readings around one pass, in microseconds.
    for (int index = 0; index < passes; ++index) {
        const double before = cpuMicros();
        onePass();
        times.push_back(cpuMicros() - before);
    }
    // A reply still queued or any store error after the timed passes makes the run exit 1 without
    // printing a result.
    if (fixture.transport().queued() != 0 || !store.errors().isEmpty()) {
        std::fprintf(stderr, "a pass went wrong\n");
        return 1;
    }
    const double middle = median(times);
    std::printf("passes: %d, providers: %d\n", passes, providerCount);
    // Prints "ok" when the median is under 5000 microseconds and "OVER" otherwise; the exit code
    // stays 0 either way.
    std::printf("refresh() median CPU time per pass: %.1f us (goal < 5000 us) %s\n", middle,
                middle < 5000 ? "ok" : "OVER");
    return 0;
}
