// The dashboard's own cost of one store change: the time from changed() to the end of every
// sync() it reaches on a shown page, with the store full of realistic data. Each pass changes
// a few fields first (so the texts really move), then times the signal. Prints the median wall
// time per change; the goal is under 2 ms for each page.
#include "tests/VeltruneSetup/dashboard/DashboardTestData.h"
#include "tests/support/screens/ScreenHarness.h"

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

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int passes = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
    benchThisMac(passes);
    return 0;
}
