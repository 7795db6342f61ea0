// Long messages through the real driver over AT-SPI into the look-alike page in a real
// Chromium, on a virtual display with its own buses (the program re-runs itself inside
// with-accessible-desktop): 1,000, 5,000 and 20,000 ASCII characters and 1,000 CJK
// characters, each submitted into a session and read back from the page. Prints the time and
// characters per second of each beside the goals (5,000 ASCII and 1,000 CJK each in under 5 s).
// Run: build/bench/desktop-driver/bench_desktop_driver_typing (VELTRUNE_BENCH_ONLY=CJK: only the
// messages whose name holds that word)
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

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Whether any accessible app shows a static text exactly equal to `text`.
bool pageShows(AtspiAccessible* element, const std::string& text, int depth, int& budget) {
    if (element == nullptr || depth > 60 || --budget < 0) {
        return false;
    }
    GError* error = nullptr;
    if (atspi_accessible_get_role(element, &error) == ATSPI_ROLE_STATIC) {
        gchar* name = atspi_accessible_get_name(element, &error);
        const bool same = name != nullptr && text == name;
        g_free(name);
        g_clear_error(&error);
        if (same) {
            return true;
        }
    }
    g_clear_error(&error);
    const gint count = atspi_accessible_get_child_count(element, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, &error);
        g_clear_error(&error);
        const bool found = pageShows(child, text, depth + 1, budget);
        if (child != nullptr) {
            g_object_unref(child);
        }
        if (found) {
            return true;
        }
    }
    return false;
}

bool pageShows(const std::string& text) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    int budget = 40000;
    const bool found = pageShows(desktop, text, 0, budget);
    g_object_unref(desktop);
    return found;
}

// `count` characters of words and single spaces (the page shows a paragraph's spaces as typed).
std::string asciiText(std::size_t count, int seed) {
    static const char* const words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs,", "then",
                                         "writes", "tests", "for", "parser", "module", "v2", "(draft)", "and", "42;"};
    std::string text;
    for (std::size_t index = static_cast<std::size_t>(seed); text.size() < count; ++index) {
        text += words[index % std::size(words)];
        text += ' ';
    }
    text.resize(count);
    while (!text.empty() && text.back() == ' ') {
        text.back() = 'x';
    }
    return text;
}

// `count` CJK characters from the common block.
std::string cjkText(std::size_t count) {
    std::string text;
    for (std::size_t index = 0; index < count; ++index) {
        const char32_t character = 0x4E00 + static_cast<char32_t>((index * 37) % 2000);
        text += static_cast<char>(0xE0 | (character >> 12));
        text += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (character & 0x3F));
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (const char* inside = std::getenv("VELTRUNE_INSIDE_DESKTOP"); inside == nullptr || std::strcmp(inside, "1") != 0) {
        std::vector<char*> again{const_cast<char*>(VELTRUNE_WITH_ACCESSIBLE_DESKTOP)};
        for (int i = 0; i < argc; ++i) {
            again.push_back(argv[i]);
        }
        again.push_back(nullptr);
        ::execv(again[0], again.data());
        std::perror("with-accessible-desktop");
        return 1;
    }

    char pattern[] = "/tmp/veltrune-bench-typing.XXXXXX";
    const fs::path root = ::mkdtemp(pattern);
    fs::create_directories(root / "data" / "applications");
    const std::string launcher = std::string(VELTRUNE_LOOKALIKE_DIR) + "/launch-lookalike";
    std::ofstream(root / "data" / "applications" / "com.anthropic.claudefordesktop.desktop")
        << "[Desktop Entry]\nType=Application\nName=Claude\nExec=" << launcher << "\n";
    const fs::path pidFile = root / "lookalike.pid";
    const std::vector<std::string> environment{"XDG_DATA_HOME=" + (root / "data").string(),
                                               "VELTRUNE_LOOKALIKE_PIDFILE=" + pidFile.string()};
    const pid_t driver = spawn({VELTRUNE_DESKTOP_DRIVER, "--dir", (root / "driver").string()}, environment);

    const std::string socketPath = (root / "driver" / "driver.sock").string();
    nlohmann::json token;
    for (int attempt = 0; attempt < 240 && token.is_null(); ++attempt) {
        std::ifstream descriptor(root / "driver" / "driver.json");
        const auto json = nlohmann::json::parse(descriptor, nullptr, false);
        if (json.is_object() && json.contains("token")) {
            token = json["token"];
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
        }
    }
    const auto submit = [&](const std::string& text) {
        const nlohmann::json request{{"id", "t"}, {"v", 1}, {"token", token}, {"op", "submit"},
                                    {"args", {{"text", text}, {"target", {{"session", "Fix tests"}}}}}};
        return nlohmann::json::parse(roundTrip(socketPath, request.dump() + "\n"), nullptr, false);
    };
    // The first submit starts the app; it is not measured.
    const auto first = submit("warm up");
    if (!first.is_object() || first.value("ok", false) != true) {
        std::fprintf(stderr, "bench: the first submit failed: %s\n", first.dump().c_str());
        return 1;
    }
    atspi_init();

    struct Case {
        const char* name;
        std::string text;
        std::size_t characters;
        double goalSeconds;  // 0: no goal
    };
    const std::vector<Case> cases{
        {"1,000 ASCII", asciiText(1000, 0), 1000, 0},
        {"5,000 ASCII", asciiText(5000, 3), 5000, 5.0},
        {"20,000 ASCII", asciiText(20000, 7), 20000, 0},
        {"1,000 CJK", cjkText(1000), 1000, 5.0},
    };
    bool allArrived = true;
    std::printf("%-14s %10s %12s  %-8s %s\n", "message", "seconds", "chars/s", "arrived", "goal");
    const char* only = std::getenv("VELTRUNE_BENCH_ONLY");
    for (const Case& each : cases) {
        if (only != nullptr && std::string(each.name).find(only) == std::string::npos) {
            continue;
        }
        const auto start = Clock::now();
        const auto reply = submit(each.text);
        const double seconds = millisecondsSince(start) / 1000.0;
        const bool sent = reply.is_object() && reply.value("ok", false) == true;
        const bool arrived = sent && pageShows(each.text);
        allArrived = allArrived && arrived;
        char goal[64] = "-";
        if (each.goalSeconds > 0) {
            std::snprintf(goal, sizeof goal, "under %.0f s: %s", each.goalSeconds,
                          arrived && seconds < each.goalSeconds ? "met" : "not met");
        }
        std::printf("%-14s %10.2f %12.0f  %-8s %s%s%s\n", each.name, seconds,
                    static_cast<double>(each.characters) / seconds, arrived ? "exactly" : "NO", goal,
                    sent ? "" : "  reply: ", sent ? "" : reply.dump().substr(0, 200).c_str());
        std::fflush(stdout);
    }

    ::kill(driver, SIGTERM);
    std::ifstream pid(pidFile);
    pid_t launcherPid = 0;
    if (pid >> launcherPid && launcherPid > 1) {
        ::kill(launcherPid, SIGTERM);
    }
    ::waitpid(driver, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return allArrived ? 0 : 1;
}
