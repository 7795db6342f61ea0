// Times whole processes: veltrune-thermals against /bin/true, interleaved so both see the same
// machine state. Then, because the machine may have few or no sensors, times the probe itself
// over a generated tree shaped like a busy laptop's /sys.
// Usage: bench_thermals [iterations]   (default 500)
#include "tools/thermals/ThermalsProbe.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The current environment, handed to each spawned child unchanged.
extern char** environ;

namespace {

// Spawns `program` with no arguments and standard output on /dev/null; returns the wall time
// in microseconds until it has exited.
double timedRun(const char* program)
{
    // In the child, descriptor 1 is opened on /dev/null, so the program's output does not reach
    // the terminal or add to the time.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>(program), nullptr};
    // The clock starts before posix_spawn, so the sample covers spawning, running and reaping the
    // child.
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    // A spawn that fails ends the whole benchmark with exit code 2.
    if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0)
        std::exit(2);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    posix_spawn_file_actions_destroy(&actions);
    // A child killed by a signal or exiting with a non-zero status also ends the benchmark with
    // code 2.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        std::exit(2);
    return std::chrono::duration<double, std::micro>(elapsed).count();
}

// Any failure to open, write or close the file ends the benchmark with code 2.
void writeFile(const std::string& path, const std::string& content)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (!file || std::fputs(content.c_str(), file) < 0 || std::fclose(file) != 0)
        std::exit(2);
}

void makeFolder(const std::string& path)
{
    // mkdir fails when the folder exists or its parent is missing, so buildTree creates parents
    // first, and any failure exits with code 2.
    if (::mkdir(path.c_str(), 0755) != 0)
        std::exit(2);
}

// Eight monitor chips with eight inputs each (one a package sensor) and twelve thermal zones
// with four trip points each.
std::string buildTree()
{
    // mkdtemp replaces the XXXXXX in this buffer with a unique name and creates that folder.
    char pattern[] = "/tmp/bench_thermals.XXXXXX";
    if (!::mkdtemp(pattern))
        std::exit(2);
    const std::string root = pattern;
    makeFolder(root + "/class");
    makeFolder(root + "/class/hwmon");
    makeFolder(root + "/class/thermal");
    // hwmon0 is named "coretemp" and hwmon1 to hwmon7 "nvme".
    for (int chip = 0; chip < 8; ++chip) {
        const std::string dir = root + "/class/hwmon/hwmon" + std::to_string(chip);
        makeFolder(dir);
        writeFile(dir + "/name", chip == 0 ? "coretemp\n" : "nvme\n");
        // temp1 is labelled "Package id 0" and temp2 to temp8 "Core N"; the inputs rise by 1000
        // each, so temp3_input holds 43000.
        for (int input = 1; input <= 8; ++input) {
            const std::string prefix = dir + "/temp" + std::to_string(input);
            writeFile(prefix + "_label", input == 1 ? "Package id 0\n" : "Core " + std::to_string(input) + "\n");
            writeFile(prefix + "_input", std::to_string(40000 + input * 1000) + "\n");
        }
    }
    const char* types[] = {"passive", "passive", "hot", "critical"};
    // thermal_zone0 has the type "x86_pkg_temp" and the other eleven "acpitz", all at 52000.
    for (int zone = 0; zone < 12; ++zone) {
        const std::string dir = root + "/class/thermal/thermal_zone" + std::to_string(zone);
        makeFolder(dir);
        writeFile(dir + "/type", zone == 0 ? "x86_pkg_temp\n" : "acpitz\n");
        writeFile(dir + "/temp", "52000\n");
        // Trip points 0 to 3 get the types passive, passive, hot and critical and the temperatures
        // 80000, 90000, 100000 and 110000.
        for (int trip = 0; trip < 4; ++trip) {
            const std::string prefix = dir + "/trip_point_" + std::to_string(trip);
            writeFile(prefix + "_type", std::string(types[trip]) + "\n");
            writeFile(prefix + "_temp", std::to_string(80000 + trip * 10000) + "\n");
        }
    }
    return root;
}

// Takes the element at index size / 2 of the sorted copy, the upper middle for an even count; for
// four values that is index 2.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 500;
    std::vector<double> probe, baseline;
    // Runs the probe program and /bin/true alternately, so both series see the same load and cache
    // state.
    for (int i = 0; i < iterations; ++i) {
        probe.push_back(timedRun(VELTRUNE_THERMALS_PROGRAM));
        baseline.push_back(timedRun("/bin/true"));
    }
    const std::string root = buildTree();
    std::vector<double> inProcess;
    char line[128];
    // The in-process loop reads the generated tree directly, and `line` keeps what the last call
    // wrote for the report below.
    for (int i = 0; i < iterations; ++i) {
        const auto start = std::chrono::steady_clock::now();
        veltrune::thermals::probeThermals(root.c_str(), line, sizeof line);
        inProcess.push_back(
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    }
    // Removes the generated tree; if that fails the run exits 2 before printing anything.
    if (std::system(("rm -rf '" + root + "'").c_str()) != 0)
        return 2;

    const double probeMedian = median(probe), baselineMedian = median(baseline);
    std::printf("iterations          %d\n", iterations);
    std::printf("veltrune-thermals   median %.0f us\n", probeMedian);
    std::printf("/bin/true           median %.0f us\n", baselineMedian);
    std::printf("ratio               %.2f (goal: at most 3)\n", probeMedian / baselineMedian);
    std::printf("probe over a busy generated tree, in process: median %.0f us, line %s", median(inProcess), line);
    // Exit code 0 only when the probe's median is at most three times the baseline's; 900 us
    // against 300 us gives 900 <= 900 and passes.
    return probeMedian <= 3 * baselineMedian ? 0 : 1;
}
