// Starts veltrune-desktop-driver in a temporary directory and measures "ping" round trips
// (connect, request line, reply line, close) from this client process: first one client
// after another, then 32 clients at once. Goal: sequential p50 under 200 µs, and no failed
// request with 32 concurrent clients.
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

struct Target {
    sockaddr_un address{};
    std::string line;
};

// One round trip; false when the reply is not a successful ping.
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
    return ok && reply.find("\"ok\":true") != std::string::npos && reply.back() == '\n';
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

} // namespace

int main(int argc, char** argv) {
    const int perClient = argc > 1 ? std::atoi(argv[1]) : 2000;
    char pattern[] = "/tmp/veltrune-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path directory = std::filesystem::path(pattern) / "driver";

    const std::string program = VELTRUNE_DESKTOP_DRIVER;
    const std::string directoryText = directory.string();
    char* arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--dir"),
                         const_cast<char*>(directoryText.c_str()), nullptr};
    pid_t driver = 0;
    if (::posix_spawn(&driver, program.c_str(), nullptr, nullptr, arguments, environ) != 0) {
        std::perror("posix_spawn");
        return 1;
    }

    nlohmann::json descriptor;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        std::ifstream file(directory / "driver.json");
        if (file) {
            descriptor = nlohmann::json::parse(std::string(std::istreambuf_iterator<char>(file), {}), nullptr, false);
            if (descriptor.is_object() && descriptor.value("pid", 0) == driver) {
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!descriptor.is_object()) {
        std::fprintf(stderr, "the driver did not start\n");
        ::kill(driver, SIGKILL);
        return 1;
    }

    Target target;
    target.address.sun_family = AF_UNIX;
    const std::string socketPath = descriptor["socketPath"];
    std::memcpy(target.address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    target.line = nlohmann::json{{"id", "bench"}, {"v", 1}, {"token", descriptor["token"]}, {"op", "ping"},
                                 {"passive", true}}.dump() + "\n";

    run(target, 1, 200);  // warm up
    const Summary sequential = run(target, 1, perClient);
    const Summary concurrent = run(target, 32, perClient / 4 > 0 ? perClient / 4 : 1);
    report("sequential", sequential);
    report("32 concurrent clients", concurrent);

    ::kill(driver, SIGTERM);
    int status = 0;
    ::waitpid(driver, &status, 0);
    std::filesystem::remove_all(pattern);
    return sequential.failures == 0 && concurrent.failures == 0 ? 0 : 1;
}
