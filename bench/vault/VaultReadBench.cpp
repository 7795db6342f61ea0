// Times whole runs of `VeltruneVault` reading an existing secret and of `secret-tool lookup`
// reading the same item, alternating the two so that both see the same machine. Prints the
// median and spread of each and whether VeltruneVault is no slower. Exits 1 when a run fails
// or returns the wrong bytes.

#include "platform/keychain/SecretServiceKeychain.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The current environment, passed unchanged to each spawned program.
extern char** environ;

namespace {

// The service attribute used both to store the item and in secret-tool's lookup, so both programs
// read the same item.
const std::string service = "com.veltrune.hosted-agent.v2";

// The output is everything the program wrote to standard output, and succeeded is set only after a
// normal exit with status 0.
struct Timed {
    double milliseconds = 0;
    std::string output;
    bool succeeded = false;
};

// Runs the program with the input on its standard input; times it from spawn to exit.
Timed run(const std::vector<std::string>& arguments, const std::string& input) {
    Timed timed;
    int in[2];
    int out[2];
    // If the pipes cannot be made, the default Timed comes back with succeeded false, which main
    // treats as a failed run.
    if (pipe(in) != 0 || pipe(out) != 0) {
        return timed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the read end of `in` as standard input and the write end of `out` as standard
    // output, and closes the two ends the parent keeps.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, in[1]);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    // The argv pointers point into `arguments`, which stays alive until spawning is done.
    std::vector<char*> argv;
    for (const auto& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    // posix_spawnp searches PATH, which lets "secret-tool" be given by name alone.
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes the child's ends, so that reading `out` hits end of file once the child
    // exits.
    close(in[0]);
    close(out[1]);
    if (spawned == 0) {
        // The whole input is written at once and `in` is then closed so the child sees end of
        // file; secret-tool's empty input writes nothing.
        if (write(in[1], input.data(), input.size()) < 0) {
            perror("write");
        }
    }
    close(in[1]);
    char buffer[4096];
    for (ssize_t count; (count = read(out[0], buffer, sizeof buffer)) > 0;) {
        timed.output.append(buffer, static_cast<std::size_t>(count));
    }
    close(out[0]);
    int status = 0;
    if (spawned == 0 && waitpid(child, &status, 0) == child) {
        timed.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    // The time spans spawning, writing the request, reading all output and reaping the child.
    timed.milliseconds =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    return timed;
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    // Takes the nearest rank, rounding to the closest index: with 200 values, 0.5 gives 99.5 + 0.5
    // = index 100 and 0.9 gives 179.1 + 0.5 = index 179.
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
    return values[index];
}

void report(const char* name, const std::vector<double>& times) {
    std::printf("%-22s median %7.2f ms   p10 %7.2f ms   p90 %7.2f ms\n", name, percentile(times, 0.5),
                percentile(times, 0.1), percentile(times, 0.9));
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    // The process id in the account name gives each run its own item.
    const std::string account = "veltrune-bench-" + std::to_string(getpid());
    const std::string secret = "bench-secret-0123456789abcdef0123456789abcdef";

    veltrune::SecretServiceKeychain keychain;
    if (keychain.add(service, account, secret) != veltrune::keychain_status::success) {
        std::fprintf(stderr, "cannot store the benchmark item (is a Secret Service running?)\n");
        return 1;
    }
    // A second argument names another build of the program to time.
    const std::vector<std::string> vault = {argc > 2 ? argv[2] : VELTRUNE_VAULT_PATH};
    // VeltruneVault gets its read request as JSON on standard input; secret-tool gets the item
    // from its arguments.
    const std::string request = "{\"action\":\"read\",\"account\":\"" + account + "\"}";
    const std::vector<std::string> secretTool = {"secret-tool", "lookup", "service", service, "account", account};

    std::vector<double> vaultTimes;
    std::vector<double> secretToolTimes;
    bool correct = true;
    // One warm-up round each, then alternate which goes first.
    for (int round = -1; round < rounds && correct; ++round) {
        for (int turn = 0; turn < 2; ++turn) {
            // On even rounds VeltruneVault goes first and on odd rounds secret-tool; in C++ -1 % 2
            // is -1, so the warm-up round starts with secret-tool.
            const bool vaultTurn = (turn == 0) == (round % 2 == 0);
            const Timed timed = vaultTurn ? run(vault, request) : run(secretTool, {});
            // The output must equal the secret byte for byte, with no extra bytes such as a
            // trailing newline.
            if (!timed.succeeded || timed.output != secret) {
                std::fprintf(stderr, "%s did not return the secret\n", vaultTurn ? "VeltruneVault" : "secret-tool");
                correct = false;
                break;
            }
            // Warm-up times are thrown away.
            if (round >= 0) {
                (vaultTurn ? vaultTimes : secretToolTimes).push_back(timed.milliseconds);
            }
        }
    }
    // The item is removed whether the rounds succeeded or not, before the exit code is chosen.
    keychain.remove(service, account);
    if (!correct) {
        return 1;
    }
    std::printf("%d reads each, whole process\n", rounds);
    report("VeltruneVault read", vaultTimes);
    report("secret-tool lookup", secretToolTimes);
    // A ratio at or below 1.0 is reported as no slower; a slower result is printed, but the exit
    // code stays 0.
    const double ratio = percentile(vaultTimes, 0.5) / percentile(secretToolTimes, 0.5);
    std::printf("median ratio %.2f: %s\n", ratio, ratio <= 1.0 ? "no slower than secret-tool" : "SLOWER than secret-tool");
    return 0;
}
