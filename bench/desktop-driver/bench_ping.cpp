// Starts veltrune-desktop-driver in a temporary directory and measures "ping" round trips
// (connect, request line, reply line, close) from this client process: first one client
// after another, then 32 clients at once. Then the same request line, one client after
// another, against a bare one-at-a-time C echo server over the same socket loop, and the
// ratio of the two sequential medians. A second driver runs inside a private desktop with a
// live accessibility bus (with-accessible-desktop, without its display), where every ping
// asks whether the bus's registry answers. Goals: sequential p50 under 200 µs, no failed
// request with 32 concurrent clients, a driver/echo ratio of at most 2, and the driver with
// the live bus at most 1.5 times the driver without. Then that driver's registry is stopped
// (SIGSTOP) and the pings go on, one client after another and 32 at once: sequential p99
// under 20 ms, no failure, every one still trusted.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double maxEchoRatio = 2.0;
constexpr double maxBusRatio = 1.5;
constexpr double maxFrozenP99Ms = 20.0;

struct Target {
    sockaddr_un address{};
    std::string line;
    std::string expected;  // what a good reply line contains
};

// One round trip; false when the reply is not the expected line.
bool ping(const Target& target) {
    const int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return false;
    }
    bool ok = ::connect(socket, reinterpret_cast<const sockaddr*>(&target.address), sizeof target.address) == 0 &&
              ::send(socket, target.line.data(), target.line.size(), MSG_NOSIGNAL) ==
                  static_cast<ssize_t>(target.line.size());
    std::string reply;
    char chunk[4096];
    while (ok) {
        const ssize_t count = ::recv(socket, chunk, sizeof chunk, 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        reply.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(socket);
    return ok && !reply.empty() && reply.find(target.expected) != std::string::npos && reply.back() == '\n';
}

struct Summary {
    std::size_t requests = 0;
    std::size_t failures = 0;
    double seconds = 0;
    std::vector<double> latencies;  // microseconds
};

double percentile(std::vector<double>& values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
    return values[index];
}

void report(const char* name, Summary summary) {
    std::printf("%-24s %8zu requests  %6zu failed  %10.0f req/s  p50 %8.1f us  p99 %8.1f us\n", name, summary.requests,
                summary.failures, static_cast<double>(summary.requests) / summary.seconds,
                percentile(summary.latencies, 0.50), percentile(summary.latencies, 0.99));
}

Summary run(const Target& target, int clients, int perClient) {
    std::vector<Summary> parts(static_cast<std::size_t>(clients));
    const auto started = Clock::now();
    std::vector<std::thread> threads;
    for (int client = 0; client < clients; ++client) {
        threads.emplace_back([&, client] {
            Summary& part = parts[static_cast<std::size_t>(client)];
            for (int index = 0; index < perClient; ++index) {
                const auto before = Clock::now();
                const bool ok = ping(target);
                part.latencies.push_back(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
                ++part.requests;
                part.failures += ok ? 0 : 1;
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    Summary total;
    total.seconds = std::chrono::duration<double>(Clock::now() - started).count();
    for (auto& part : parts) {
        total.requests += part.requests;
        total.failures += part.failures;
        total.latencies.insert(total.latencies.end(), part.latencies.begin(), part.latencies.end());
    }
    return total;
}

pid_t spawn(const std::string& program, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), program);
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    pid_t child = 0;
    if (::posix_spawn(&child, program.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        std::perror("posix_spawn");
        return 0;
    }
    return child;
}

void stop(pid_t child, int signal) {
    ::kill(child, signal);
    int status = 0;
    ::waitpid(child, &status, 0);
}

void setAddress(Target& target, const std::string& socketPath) {
    target.address.sun_family = AF_UNIX;
    std::memcpy(target.address.sun_path, socketPath.c_str(), socketPath.size() + 1);
}

void append(Summary& total, const Summary& part) {
    total.requests += part.requests;
    total.failures += part.failures;
    total.seconds += part.seconds;
    total.latencies.insert(total.latencies.end(), part.latencies.begin(), part.latencies.end());
}

// Starts the echo server on "echo.sock" in `directory`; 0 when it does not answer.
pid_t startEcho(const std::filesystem::path& directory, const std::string& line, Target& target) {
    const std::string socketPath = (directory / "echo.sock").string();
    const pid_t echo = spawn(VELTRUNE_ECHO_SERVER, {socketPath});
    if (echo == 0) {
        return 0;
    }
    setAddress(target, socketPath);
    target.line = line;
    target.expected = line;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (ping(target)) {
            return echo;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::fprintf(stderr, "the echo server did not start\n");
    stop(echo, SIGKILL);
    return 0;
}

// Waits for the descriptor of a driver in `directory`; a non-object when it never comes.
// `pid` 0 takes any process's descriptor.
nlohmann::json waitForDescriptor(const std::filesystem::path& directory, pid_t pid) {
    for (int attempt = 0; attempt < 3000; ++attempt) {
        std::ifstream file(directory / "driver.json");
        if (file) {
            nlohmann::json descriptor =
                nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(file), {}), nullptr, false);
            if (descriptor.is_object() && (pid == 0 || descriptor.value("pid", 0) == pid)) {
                return descriptor;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return nullptr;
}

Target pingTarget(const nlohmann::json& descriptor, const char* expected) {
    Target target;
    setAddress(target, descriptor["socketPath"].get<std::string>());
    target.line = nlohmann::json{{"id", "bench"}, {"v", 1}, {"token", descriptor["token"]}, {"op", "ping"},
                                 {"passive", true}}.dump() + "\n";
    target.expected = expected;
    return target;
}

// One variable of a process's environment; empty when it cannot be read.
std::string environmentOf(pid_t pid, const std::string& name) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/environ");
    std::string entry;
    while (std::getline(file, entry, '\0')) {
        if (entry.compare(0, name.size() + 1, name + "=") == 0) {
            return entry.substr(name.size() + 1);
        }
    }
    return {};
}

// The accessibility registry of the session bus at `sessionBus` (the one the driver's private
// desktop started); 0 when there is none.
pid_t registryOf(const std::string& sessionBus) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream comm(entry.path() / "comm");
        std::string command;
        std::getline(comm, command);
        const auto pid = static_cast<pid_t>(std::stol(name));
        if (command.rfind("at-spi2-registr", 0) == 0 && environmentOf(pid, "DBUS_SESSION_BUS_ADDRESS") == sessionBus) {
            return pid;
        }
    }
    return 0;
}

double median(const Summary& summary) {
    std::vector<double> latencies = summary.latencies;
    return percentile(latencies, 0.50);
}

} // namespace

int main(int argc, char** argv) {
    const int perClient = argc > 1 ? std::atoi(argv[1]) : 2000;
    char pattern[] = "/tmp/veltrune-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path directory = std::filesystem::path(pattern) / "driver";
    const std::filesystem::path busDirectory = std::filesystem::path(pattern) / "driver-with-bus";

    // A second argument names another driver program to measure, e.g. an older build.
    const std::string program = argc > 2 ? argv[2] : VELTRUNE_DESKTOP_DRIVER;
    const pid_t driver = spawn(program, {"--dir", directory.string()});
    if (driver == 0) {
        return 1;
    }
    const nlohmann::json descriptor = waitForDescriptor(directory, driver);
    if (!descriptor.is_object()) {
        std::fprintf(stderr, "the driver did not start\n");
        ::kill(driver, SIGKILL);
        return 1;
    }
    const Target target = pingTarget(descriptor, "\"ok\":true");

    // The same program in a desktop of its own whose accessibility bus runs; it has no
    // display, as the first one, so that the bus is all that differs.
    const pid_t desktop =
        spawn(VELTRUNE_WITH_ACCESSIBLE_DESKTOP, {"/usr/bin/env", "-u", "DISPLAY", program, "--dir", busDirectory.string()});
    const nlohmann::json busDescriptor = desktop != 0 ? waitForDescriptor(busDirectory, 0) : nlohmann::json();
    const bool withBus = busDescriptor.is_object();
    if (!withBus) {
        std::fprintf(stderr, "no private desktop with an accessibility bus: that row is left out\n");
    }
    const Target busTarget = withBus ? pingTarget(busDescriptor, "\"trusted\":true") : Target();

    Target echoTarget;
    const pid_t echo = startEcho(pattern, target.line, echoTarget);
    if (echo == 0) {
        stop(driver, SIGKILL);
        return 1;
    }

    run(target, 1, 200);  // warm up
    run(echoTarget, 1, 200);
    if (withBus) {
        run(busTarget, 1, 200);
    }
    // The sequential runs of the servers take turns in small rounds, so that all see the
    // same load on the machine.
    constexpr int rounds = 20;
    Summary sequential;
    Summary busSequential;
    Summary echoSequential;
    for (int round = 0; round < rounds; ++round) {
        append(sequential, run(target, 1, std::max(1, perClient / rounds)));
        if (withBus) {
            append(busSequential, run(busTarget, 1, std::max(1, perClient / rounds)));
        }
        append(echoSequential, run(echoTarget, 1, std::max(1, perClient / rounds)));
    }
    const Summary concurrent = run(target, 32, perClient / 4 > 0 ? perClient / 4 : 1);

    // The same driver with its registry stopped: once its last answer is older than a second,
    // a ping that asked the registry itself would wait for the bus's time-out.
    Summary frozen;
    Summary frozenConcurrent;
    pid_t registry = 0;
    if (withBus) {
        registry = registryOf(environmentOf(busDescriptor.value("pid", 0), "DBUS_SESSION_BUS_ADDRESS"));
        if (registry > 1 && ::kill(registry, SIGSTOP) == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1200));
            for (int round = 0; round < rounds; ++round) {
                append(frozen, run(busTarget, 1, std::max(1, perClient / rounds)));
            }
            frozenConcurrent = run(busTarget, 32, std::max(1, perClient / 40));
            ::kill(registry, SIGCONT);
        } else {
            std::fprintf(stderr, "the private desktop's registry was not found: that row is left out\n");
            registry = 0;
        }
    }
    stop(driver, SIGTERM);
    stop(echo, SIGKILL);
    if (withBus) {
        // The driver ends on the signal; its desktop ends with it.
        ::kill(busDescriptor.value("pid", 0), SIGTERM);
    }
    if (desktop != 0) {
        int status = 0;
        ::waitpid(desktop, &status, 0);
    }
    std::filesystem::remove_all(pattern);

    report("sequential", sequential);
    report("32 concurrent clients", concurrent);
    if (withBus) {
        report("sequential, live a11y bus", busSequential);
    }
    report("echo server, sequential", echoSequential);
    const double echoMedian = median(echoSequential);
    const double ratio = echoMedian > 0 ? median(sequential) / echoMedian : 0;
    std::printf("driver/echo p50 ratio    %.2fx  (goal at most %.1fx)\n", ratio, maxEchoRatio);
    double busRatio = 0;
    if (withBus) {
        busRatio = median(sequential) > 0 ? median(busSequential) / median(sequential) : 0;
        std::printf("live bus/no bus p50      %.2fx  (goal at most %.1fx)\n", busRatio, maxBusRatio);
        std::printf("live bus/echo p50        %.2fx\n", echoMedian > 0 ? median(busSequential) / echoMedian : 0);
    }

    double frozenP99 = 0;
    if (registry != 0) {
        report("registry stopped, seq.", frozen);
        report("registry stopped, 32 cl.", frozenConcurrent);
        std::vector<double> sequentialLatencies = frozen.latencies;
        frozenP99 = percentile(sequentialLatencies, 0.99) / 1000.0;
        std::printf("registry stopped seq. p99 %.2f ms  (goal under %.0f ms)\n", frozenP99, maxFrozenP99Ms);
    }

    const bool failed = sequential.failures != 0 || concurrent.failures != 0 || echoSequential.failures != 0 ||
                        busSequential.failures != 0 || frozen.failures != 0 || frozenConcurrent.failures != 0;
    return !failed && ratio <= maxEchoRatio && busRatio <= maxBusRatio && frozenP99 < maxFrozenP99Ms ? 0 : 1;
}
