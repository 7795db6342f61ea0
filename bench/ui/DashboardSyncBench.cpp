// The dashboard's own cost of one store change: the time from changed() to the end of every
// sync() it reaches on a shown page, with the store full of realistic data. Each pass changes
// a few fields first (so the texts really move), then times the signal. Prints the median wall
// time per change; the goal is under 2 ms for each page.
#include "tests/VeltruneSetup/dashboard/DashboardTestData.h"
#include "tests/support/screens/ScreenHarness.h"

#include "VeltruneSetup/dashboard/DevicesPage.h"
#include "VeltruneSetup/dashboard/ThisMacPage.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

using namespace veltrune;
using namespace veltrune::test;
using namespace veltrune::test::dashboard;

namespace {

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times `passes` changes: `change(pass)` outside the clock, then changed() inside it.
double medianMillis(ScreenHarness& h, int passes, const std::function<void(int)>& change) {
    std::vector<double> samples;
    samples.reserve(static_cast<std::size_t>(passes));
    for (int pass = 0; pass < passes; ++pass) {
        change(pass);
        QElapsedTimer timer;
        timer.start();
        Q_EMIT h.store().changed();
        samples.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        h.settle();
    }
    return median(samples);
}

void benchThisMac(int passes) {
    ScreenHarness h;
    h.fixture.clock.set(referenceNow());
    healthyMac(h.store(), true);
    h.show(new ThisMacPage(h.store()));
    const ReleaseInfo info{QStringLiteral("2.5.0"), QUrl(QStringLiteral("https://veltrune.com/r/2.5.0")), std::nullopt};
    const double millis = medianMillis(h, passes, [&](int pass) {
        MachineOpsView ops = fullOps(pass % 2 == 0);
        ops.telemetry.telemetry->cpuPercent = 10.0 + pass % 50;
        ops.telemetry.telemetry->memoryPercent = 40.0 + pass % 30;
        ops.telemetry.stale = pass % 3 == 0;
        h.store().setOps(ops);
        h.store().setRelease(pass % 2 == 0 ? ReleaseState::available(info)
                                           : ReleaseState::upToDate(referenceNow().addSecs(-60 * (pass % 40))));
        h.store().setHelperJob(pass % 2 == 0 ? LocalJobState::running : LocalJobState::stopped);
    });
    std::printf("This Mac page: median %.3f ms per changed() -> sync() over %d passes (goal < 2 ms)\n", millis,
                passes);
}

void benchDevices(int passes) {
    ScreenHarness h;
    h.fixture.clock.set(referenceNow());
    h.fixture.signIn();
    // The page's own loads go to a transport with nothing queued: they fail and change nothing
    // the benchmark sets.
    DeviceSessionList list;
    list.revision = QStringLiteral("devices-1");
    const DeviceSessionList twelve = twelveDevices();
    for (int index = 0; index < 100; ++index) {
        DeviceSession session = twelve.sessions[static_cast<std::size_t>(index % 12)];
        session.id = QStringLiteral("s%1").arg(index);
        session.current = index == 0;
        session.deviceName = QStringLiteral("%1 %2").arg(session.deviceName).arg(index);
        list.sessions.push_back(session);
    }
    list.truncated = true;
    std::vector<SetupCommandSummary> commands;
    const std::vector<SetupCommandSummary> three = threeSetupCommands();
    for (int index = 0; index < 20; ++index) {
        SetupCommandSummary command = three[static_cast<std::size_t>(index % 3)];
        command.id = QStringLiteral("t%1").arg(index);
        command.scope.machineName = QStringLiteral("server-%1").arg(index);
        commands.push_back(command);
    }
    h.store().setDevices(list);
    h.store().setSetupCommands(commands);
    h.show(new DevicesPage(h.store()), QSize(980, 4000));
    h.store().setDevices(list);
    h.store().setSetupCommands(commands);
    h.store().setErrors({});
    h.settle();
    const double millis = medianMillis(h, passes, [&](int pass) {
        // One device signs out (its spinner), another changes its last activity.
        h.store().setActivities({StoreActivity(StoreActivity::revokeSession, QStringLiteral("s%1").arg(1 + pass % 99))});
        DeviceSessionList changed = list;
        changed.sessions[static_cast<std::size_t>(1 + pass % 99)].risk.lastActiveAt = at(pass % 60);
        h.store().setDevices(changed);
        h.store().setErrors({});
    });
    std::printf("Devices page (100 sessions, 20 setup commands): median %.3f ms per changed() -> sync() over %d "
                "passes (goal < 2 ms)\n",
                millis, passes);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    benchThisMac(passes);
    benchDevices(passes);
    return 0;
}
