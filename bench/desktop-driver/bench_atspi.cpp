// "sessions" through the real driver over AT-SPI against a bare libatspi walk of the same
// page, in the same run: the look-alike page with 200 sidebar rows in a real Chromium, on a
// virtual display with its own buses (the program re-runs itself inside
// with-accessible-desktop). Prints both medians and their ratio; goal: ratio at most 1.5.
// Run: build/bench/desktop-driver/bench_desktop_driver_atspi [rounds]
#include "DriverBenchSupport.h"

#include <atspi/atspi.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>


namespace {

using veltrune::bench::roundTrip;
using veltrune::bench::spawn;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// The sidebar rows the look-alike page is launched with, and the fewest sessions the driver must
// list before timing starts.
constexpr int rows = 200;

// What a client without the driver reads to list the rows: every element's role, name and
// children, from the application down.
std::size_t bareWalk(AtspiAccessible* element, int depth) {
    // A null child, or a depth past 160, counts nothing, which bounds the recursion.
    if (element == nullptr || depth > 160) {
        return 0;
    }
    GError* error = nullptr;
    // Role and name are read only for their cost; each error is cleared so `error` is null again
    // for the next call, and the name is freed at once.
    atspi_accessible_get_role(element, &error);
    g_clear_error(&error);
    g_free(atspi_accessible_get_name(element, &error));
    g_clear_error(&error);
    std::size_t visited = 1;
    // A count of 0 or less skips the loop, so the element counts as 1.
    const gint count = atspi_accessible_get_child_count(element, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, &error);
        g_clear_error(&error);
        visited += bareWalk(child, depth + 1);
        // Each child from get_child_at_index is a new reference, released once its subtree is
        // counted.
        if (child != nullptr) {
            g_object_unref(child);
        }
    }
    return visited;
}

// The desktop's first application with the given process id; the caller owns the returned
// reference, and nullptr means none matched.
AtspiAccessible* application(pid_t pid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* found = nullptr;
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < count && found == nullptr; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        // The match keeps its reference and ends the loop; every other app is released at once.
        if (app != nullptr && static_cast<pid_t>(atspi_accessible_get_process_id(app, nullptr)) == pid) {
            found = app;
        } else if (app != nullptr) {
            g_object_unref(app);
        }
    }
    g_object_unref(desktop);
    return found;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    // Upper median: of 20 sorted values it takes index 10; an empty list gives 0.
    return values.empty() ? 0 : values[values.size() / 2];
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    // Unless VELTRUNE_INSIDE_DESKTOP is exactly "1", the program replaces itself with
    // with-accessible-desktop, passing its own argv after that program's path.
    if (const char* inside = std::getenv("VELTRUNE_INSIDE_DESKTOP"); inside == nullptr || std::strcmp(inside, "1") != 0) {
        std::vector<char*> again{const_cast<char*>(VELTRUNE_WITH_ACCESSIBLE_DESKTOP)};
        for (int i = 0; i < argc; ++i) {
            again.push_back(argv[i]);
        }
        again.push_back(nullptr);
        ::execv(again[0], again.data());
        // execv returns only on failure.
        std::perror("with-accessible-desktop");
        return 1;
    }
    // Rounds come from the first argument, at least 1 (a non-number gives atoi's 0, so 1), and 20
    // without one.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    char pattern[] = "/tmp/veltrune-bench-atspi.XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    fs::create_directories(root / "data" / "applications");
    const std::string launcher = std::string(VELTRUNE_LOOKALIKE_DIR) + "/launch-lookalike";
    // A desktop entry under the temporary data directory whose Exec runs the launcher with the
    // same row count as the app spawned below.
    std::ofstream(root / "data" / "applications" / "com.anthropic.claudefordesktop.desktop")
        << "[Desktop Entry]\nType=Application\nName=Claude\nExec=" << launcher << " rows=" << rows << "\n";

    const fs::path pidFile = root / "lookalike.pid";
    // Both children get these ahead of the inherited environment: the data directory holding the
    // entry, and the pid file read at shutdown.
    const std::vector<std::string> environment{"XDG_DATA_HOME=" + (root / "data").string(),
                                               "VELTRUNE_LOOKALIKE_PIDFILE=" + pidFile.string()};
    const pid_t driver = spawn({VELTRUNE_DESKTOP_DRIVER, "--dir", (root / "driver").string()}, environment);
    const pid_t app = spawn({launcher, "rows=" + std::to_string(rows)}, environment);

    // The driver serving and the app listed by it, with its rows.
    const std::string socketPath = (root / "driver" / "driver.sock").string();
    std::string line;
    std::string reply;
    // Polls every 250 ms for up to 60 seconds. The descriptor may be missing or incomplete, so
    // parsing does not throw, and only a reply containing "ok":true ends the wait early. `line`,
    // carrying the descriptor's token, is the request timed in every round.
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        std::ifstream descriptor(root / "driver" / "driver.json");
        const auto json = nlohmann::json::parse(descriptor, nullptr, false);
        if (json.is_object() && json.contains("token")) {
            line = nlohmann::json{{"id", "b"}, {"v", 1}, {"token", json["token"]}, {"op", "sessions"}}.dump() + "\n";
            reply = roundTrip(socketPath, line);
            if (reply.find("\"ok\":true") != std::string::npos) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    // After a time-out `reply` holds the last answer or is empty; a non-object or fewer sessions
    // than rows ends the run before any timing.
    const auto listed = nlohmann::json::parse(reply, nullptr, false);
    const std::size_t sessions = listed.is_object() ? listed["result"]["sessions"].size() : 0;
    if (sessions < static_cast<std::size_t>(rows)) {
        std::fprintf(stderr, "bench: the driver did not list the page's rows: %s\n", reply.c_str());
        return 1;
    }

    // atspi_init must run before the desktop is queried.
    atspi_init();
    // The app's process: the launcher's child that registered with the accessibility bus.
    AtspiAccessible* page = nullptr;
    {
        AtspiAccessible* desktop = atspi_get_desktop(0);
        const gint count = atspi_accessible_get_child_count(desktop, nullptr);
        // Takes the first desktop application whose process id application() finds again; that
        // lookup's reference is kept and released after the rounds.
        for (gint i = 0; i < count && page == nullptr; ++i) {
            AtspiAccessible* each = atspi_accessible_get_child_at_index(desktop, i, nullptr);
            if (each != nullptr) {
                page = application(static_cast<pid_t>(atspi_accessible_get_process_id(each, nullptr)));
                g_object_unref(each);
            }
        }
        g_object_unref(desktop);
    }
    if (page == nullptr) {
        std::fprintf(stderr, "bench: no accessible app\n");
        return 1;
    }

    std::vector<double> driverTimes;
    std::vector<double> walkTimes;
    std::size_t elements = 0;
    for (int round = 0; round < rounds; ++round) {
        auto start = Clock::now();
        // Each round times one driver request, then one bare walk; a failed request is reported
        // only after both timings and ends the run.
        const bool ok = roundTrip(socketPath, line).find("\"ok\":true") != std::string::npos;
        driverTimes.push_back(millisecondsSince(start));
        start = Clock::now();
        // `elements` keeps the last walk's count for the report.
        elements = bareWalk(page, 0);
        walkTimes.push_back(millisecondsSince(start));
        if (!ok) {
            std::fprintf(stderr, "bench: a sessions request failed\n");
            return 1;
        }
    }
    g_object_unref(page);

    const double driverMedian = median(driverTimes);
    const double walkMedian = median(walkTimes);
    std::printf("sessions through the driver (%zu rows): median %.1f ms over %d rounds\n", sessions, driverMedian,
                rounds);
    std::printf("bare libatspi walk of the page (%zu elements, role and name each): median %.1f ms\n", elements,
                walkMedian);
    // The ratio is driver over walk, 0 when the walk median is 0; it is printed against the goal
    // but does not set the exit code.
    std::printf("ratio %.2f (goal <= 1.5)\n", walkMedian > 0 ? driverMedian / walkMedian : 0.0);

    ::kill(driver, SIGTERM);
    std::ifstream pid(pidFile);
    pid_t launcherPid = 0;
    // The look-alike is stopped through the pid read from the pid file, only when one was read and
    // it is above 1.
    if (pid >> launcherPid && launcherPid > 1) {
        ::kill(launcherPid, SIGTERM);
    }
    ::waitpid(driver, nullptr, 0);
    ::waitpid(app, nullptr, 0);
    // Removal errors are ignored so a leftover directory does not change the exit code.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
