// Long messages through the real driver into the look-alike page in a real Chromium, on a
// virtual display with its own buses (the program re-runs itself inside
// with-accessible-desktop): ASCII, CJK and mixed-script messages, each submitted into a
// session and read back from the page, beside the figures of the registry's key strings that
// typed them before; the 5,000 and 20,000 ASCII characters typed into the composer by a bare
// X Test sender in the same run, as the rate the driver's ASCII is measured against; the whole keyboard map
// compared before and after typing, and after a driver that ends on a signal while it types.
// Run: build/bench/desktop-driver/bench_desktop_driver_typing (VELTRUNE_BENCH_ONLY="CJK;mixed": only
// the messages whose name holds one of those words)
#include "DriverBenchSupport.h"
#include "tests/support/keyboard/Utf8.h"
#include "tests/support/keyboard/XKeyboardProbe.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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
#include <optional>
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
        veltrune::test::appendUtf8(text, character);
    }
    return text;
}

// `count` characters of accents, CJK, right-to-left script, emoji and combining marks among
// ASCII words, with a new CJK character every few so that the text keeps needing new keys.
std::string mixedText(std::size_t count) {
    static const char32_t* const pieces[] = {U"caf\u00E9", U"\u00FC\u00DF\u00F1", U"\u65E5\u672C\u8A9E",
                                             U"\u0646\u0633\u062E\u0629", U"\U0001F680\U0001F600", U"e\u0301a\u0308",
                                             U"plain", U"\u00C5ngstr\u00F6m", U"\u05E9\u05DC\u05D5\u05DD", U"words"};
    std::u32string characters;
    for (std::size_t index = 0; characters.size() < count; ++index) {
        characters += pieces[index % std::size(pieces)];
        characters += static_cast<char32_t>(0x4E00 + (index * 53) % 3000);
        characters += U' ';
    }
    characters.resize(count);
    while (!characters.empty() && characters.back() == U' ') {
        characters.back() = U'x';
    }
    return veltrune::test::utf8(characters);
}

// The composer: the page's entry named "Prompt".
AtspiAccessible* findPrompt(AtspiAccessible* element, int depth) {
    if (element == nullptr || depth > 60) {
        return nullptr;
    }
    GError* error = nullptr;
    if (atspi_accessible_get_role(element, &error) == ATSPI_ROLE_ENTRY) {
        gchar* name = atspi_accessible_get_name(element, &error);
        const bool prompt = name != nullptr && std::strcmp(name, "Prompt") == 0;
        g_free(name);
        if (prompt) {
            return static_cast<AtspiAccessible*>(g_object_ref(element));
        }
    }
    g_clear_error(&error);
    const gint count = atspi_accessible_get_child_count(element, &error);
    g_clear_error(&error);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(element, i, &error);
        g_clear_error(&error);
        AtspiAccessible* found = findPrompt(child, depth + 1);
        if (child != nullptr) {
            g_object_unref(child);
        }
        if (found != nullptr) {
            return found;
        }
    }
    return nullptr;
}

gint promptLength(AtspiText* text) {
    GError* error = nullptr;
    const gint length = atspi_text_get_character_count(text, &error);
    g_clear_error(&error);
    return length;
}

// Seconds a bare X Test sender takes to type ASCII `text` into the composer until the
// composer shows all of it (keys flushed every 100, never more than 1,000 ahead of what it
// shows), the composer emptied afterwards; negative when it did not arrive exactly.
double bareXTest(const std::string& text) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    AtspiAccessible* prompt = findPrompt(desktop, 0);
    g_object_unref(desktop);
    Display* display = XOpenDisplay(nullptr);
    if (prompt == nullptr || display == nullptr) {
        return -1;
    }
    GError* error = nullptr;
    AtspiComponent* component = atspi_accessible_get_component_iface(prompt);
    atspi_component_grab_focus(component, &error);
    g_clear_error(&error);
    AtspiText* field = atspi_accessible_get_text_iface(prompt);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const KeyCode shift = XKeysymToKeycode(display, XK_Shift_L);
    const auto start = Clock::now();
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (index % 100 == 0) {
            XFlush(display);
            while (promptLength(field) < static_cast<gint>(index) - 1000) {
                std::this_thread::sleep_for(std::chrono::milliseconds(8));
            }
        }
        const KeySym symbol = static_cast<unsigned char>(text[index]);
        const KeyCode key = XKeysymToKeycode(display, symbol);
        const bool shifted = XkbKeycodeToKeysym(display, key, 0, 0) != symbol;
        if (shifted) {
            XTestFakeKeyEvent(display, shift, True, CurrentTime);
        }
        XTestFakeKeyEvent(display, key, True, CurrentTime);
        XTestFakeKeyEvent(display, key, False, CurrentTime);
        if (shifted) {
            XTestFakeKeyEvent(display, shift, False, CurrentTime);
        }
    }
    XFlush(display);
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (promptLength(field) < static_cast<gint>(text.size()) && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    const double seconds = millisecondsSince(start) / 1000.0;
    gchar* shown = atspi_text_get_text(field, 0, -1, &error);
    g_clear_error(&error);
    const bool exact = shown != nullptr && text == shown;
    g_free(shown);
    // Emptied for the driver's next message: all of it selected, then BackSpace.
    atspi_text_set_selection(field, 0, 0, promptLength(field), &error);
    g_clear_error(&error);
    const KeyCode backSpace = XKeysymToKeycode(display, XK_BackSpace);
    XTestFakeKeyEvent(display, backSpace, True, CurrentTime);
    XTestFakeKeyEvent(display, backSpace, False, CurrentTime);
    XSync(display, False);
    while (promptLength(field) > 0 && Clock::now() < deadline + std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    XCloseDisplay(display);
    g_object_unref(field);
    g_object_unref(component);
    g_object_unref(prompt);
    return exact ? seconds : -1;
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

    const std::optional<std::string> mapAtStart = xKeyboardProbe::keymap();

    struct Case {
        const char* name;
        std::string text;
        std::size_t characters;
        double goalSeconds;  // 0: no goal
        const char* before;  // the registry's key strings, as measured before
    };
    const std::vector<Case> cases{
        {"1,000 ASCII", asciiText(1000, 0), 1000, 0, "about 207/s"},
        {"5,000 ASCII", asciiText(5000, 3), 5000, 0, "about 207/s"},
        {"20,000 ASCII", asciiText(20000, 7), 20000, 0, "about 207/s"},
        {"300 CJK", cjkText(300), 300, 2.0, "12-15 s"},
        {"1,000 CJK", cjkText(1000), 1000, 5.0, "47-82 s"},
        {"2,000 mixed", mixedText(2000), 2000, 8.0, "1,200 in 29 s"},
    };
    bool allArrived = true;
    // The driver's rate for the ASCII messages a bare X Test sender types as well, by name.
    std::vector<std::pair<const Case*, double>> asciiRates;
    std::printf("%-14s %10s %12s  %-8s %-22s %s\n", "message", "seconds", "chars/s", "arrived", "goal", "before");
    const char* only = std::getenv("VELTRUNE_BENCH_ONLY");
    const auto chosen = [only](const std::string& name) {
        if (only == nullptr) {
            return true;
        }
        std::string words = only;
        for (std::size_t start = 0; start <= words.size();) {
            const std::size_t separator = std::min(words.find(';', start), words.size());
            const std::string word = words.substr(start, separator - start);
            if (!word.empty() && name.find(word) != std::string::npos) {
                return true;
            }
            start = separator + 1;
        }
        return false;
    };
    for (const Case& each : cases) {
        if (!chosen(each.name)) {
            continue;
        }
        const auto start = Clock::now();
        const auto reply = submit(each.text);
        const double seconds = millisecondsSince(start) / 1000.0;
        const bool sent = reply.is_object() && reply.value("ok", false) == true;
        const bool arrived = sent && pageShows(each.text);
        allArrived = allArrived && arrived;
        if (each.name == std::string("5,000 ASCII") || each.name == std::string("20,000 ASCII")) {
            asciiRates.emplace_back(&each, arrived ? static_cast<double>(each.characters) / seconds : 0.0);
        }
        char goal[64] = "-";
        if (each.goalSeconds > 0) {
            std::snprintf(goal, sizeof goal, "under %.0f s: %s", each.goalSeconds,
                          arrived && seconds < each.goalSeconds ? "met" : "not met");
        }
        std::printf("%-14s %10.2f %12.0f  %-8s %-22s %s%s%s\n", each.name, seconds,
                    static_cast<double>(each.characters) / seconds, arrived ? "exactly" : "NO", goal, each.before,
                    sent ? "" : "  reply: ", sent ? "" : reply.dump().substr(0, 200).c_str());
        std::fflush(stdout);
    }

    // The rate a bare X Test sender reaches on the same page with the same text, beside the
    // driver's; the goal holds for 5,000 characters.
    for (const auto& [each, driverRate] : asciiRates) {
        const double seconds = bareXTest(each->text);
        const double bareRate = seconds > 0 ? static_cast<double>(each->characters) / seconds : 0;
        const bool goal = each->characters == 5000;
        std::printf("bare X Test %s: %.2f s, %.0f chars/s%s; the driver: %.0f chars/s, %.0f %% of it%s%s%s\n",
                    each->name, seconds, bareRate, seconds > 0 ? "" : " (did not arrive exactly)", driverRate,
                    bareRate > 0 ? 100.0 * driverRate / bareRate : 0.0, goal ? " (goal: 90 % or more: " : "",
                    goal ? (bareRate > 0 && driverRate >= 0.9 * bareRate ? "met" : "not met") : "", goal ? ")" : "");
        std::fflush(stdout);
    }

    const bool mapKept = mapAtStart && xKeyboardProbe::keymap() == mapAtStart;
    std::printf("keyboard map after typing equals the map before: %s\n", mapKept ? "yes" : "NO");
    std::fflush(stdout);

    // A driver ending on a signal in the middle of a message gives its spare keycodes back.
    std::thread midway([&] { submit(cjkText(1000)); });
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ::kill(driver, SIGTERM);
    ::waitpid(driver, nullptr, 0);
    midway.join();
    const bool mapKeptAfterSignal = mapAtStart && xKeyboardProbe::keymap() == mapAtStart;
    std::printf("keyboard map after a driver ended on a signal while typing equals the map before: %s\n",
                mapKeptAfterSignal ? "yes" : "NO");

    std::ifstream pid(pidFile);
    pid_t launcherPid = 0;
    if (pid >> launcherPid && launcherPid > 1) {
        ::kill(launcherPid, SIGTERM);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return allArrived && mapKept && mapKeptAfterSignal ? 0 : 1;
}
