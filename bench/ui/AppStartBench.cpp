// Start-up of the app against a bare Qt Widgets window: from process start to the first painted
// frame (offscreen), and the peak memory of each, over interleaved runs. Goal: the ratio of the
// medians at most 1.5, and the app's peak memory at most twice the bare program's.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Run {
    double milliseconds = 0;
    long peakKiB = 0;
    bool ok = false;
};

// Starts the program, waits for its "first-frame" line and its end; the time to the line and the
// child's peak resident memory.
Run runOnce(const char* program, const QTemporaryDir& home) {
    int out[2];
    if (::pipe(out) != 0) {
        return {};
    }
    QElapsedTimer clock;
    clock.start();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const QByteArray base = home.path().toLocal8Bit();
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::setenv("HOME", base.constData(), 1);
        ::setenv("XDG_CONFIG_HOME", (base + "/config").constData(), 1);
        ::setenv("XDG_DATA_HOME", (base + "/data").constData(), 1);
        ::setenv("XDG_RUNTIME_DIR", (base + "/run").constData(), 1);
        // Nothing answers here: no network and no keyring are part of the start.
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent", 1);
        ::setenv("VELTRUNE_TEST_API_ORIGIN", "http://127.0.0.1:9", 1);
        ::setenv("VELTRUNE_TEST_AGENT_HEALTH_PORT", "9", 1);
        ::setenv("VELTRUNE_TEST_EXIT_AFTER_FIRST_FRAME", "1", 1);
        ::execl(program, program, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    Run run;
    std::string seen;
    char buffer[256];
    ssize_t got = 0;
    while ((got = ::read(out[0], buffer, sizeof buffer)) > 0) {
        seen.append(buffer, static_cast<std::size_t>(got));
        if (!run.ok && seen.find("first-frame\n") != std::string::npos) {
            run.milliseconds = static_cast<double>(clock.nsecsElapsed()) / 1e6;
            run.ok = true;
        }
    }
    ::close(out[0]);
    int status = 0;
    struct rusage usage {};
    ::wait4(child, &status, 0, &usage);
    run.peakKiB = usage.ru_maxrss;
    run.ok = run.ok && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : (n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<double> appTimes, bareTimes, appPeaks, barePeaks;
    for (int i = 0; i < runs + 1; ++i) {
        QTemporaryDir home;
        const QByteArray base = home.path().toLocal8Bit();
        ::mkdir((base + "/run").constData(), 0700);
        const Run bare = runOnce(VELTRUNE_BARE, home);
        const Run veltrune = runOnce(VELTRUNE_APP, home);
        if (!bare.ok || !veltrune.ok) {
            std::fprintf(stderr, "bench_app_start: a run did not reach its first frame (bare %d, app %d)\n", bare.ok,
                         veltrune.ok);
            return 1;
        }
        if (i == 0) {
            continue; // the first pair warms the file cache
        }
        bareTimes.push_back(bare.milliseconds);
        appTimes.push_back(veltrune.milliseconds);
        barePeaks.push_back(static_cast<double>(bare.peakKiB));
        appPeaks.push_back(static_cast<double>(veltrune.peakKiB));
    }
    const double timeRatio = median(appTimes) / median(bareTimes);
    const double memoryRatio = median(appPeaks) / median(barePeaks);
    std::printf("first frame, median of %d: app %.1f ms, bare window %.1f ms, ratio %.2f (goal <= 1.5)\n", runs,
                median(appTimes), median(bareTimes), timeRatio);
    std::printf("peak memory, median: app %.1f MiB, bare window %.1f MiB, ratio %.2f (goal <= 2.0)\n",
                median(appPeaks) / 1024, median(barePeaks) / 1024, memoryRatio);
    return timeRatio <= 1.5 && memoryRatio <= 2.0 ? 0 : 2;
}
