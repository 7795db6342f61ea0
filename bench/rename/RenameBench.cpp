// Times whole processes: one veltrune-rename run against one `mv -n` run of the same kind of
// file between the same two directories, interleaved so both see the same machine state.
// Usage: bench_rename [iterations]   (default 300)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Passed to posix_spawn so that each child runs with this process's environment.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Length-prefixed framing: "ab" becomes "2\nab".
std::string frame(const std::string& bytes) { return std::to_string(bytes.size()) + "\n" + bytes; }

// Gives a directory's device and inode numbers, one per line. Any stat failure ends the benchmark
// with status 2.
std::string pinLines(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        std::exit(2);
    return std::to_string(status.st_dev) + "\n" + std::to_string(status.st_ino) + "\n";
}

void createFile(const std::string& path)
{
    // O_EXCL makes an existing file of the same name an error (exit 2), so every timed move starts
    // from a newly created file.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0 || ::write(fd, "payload\n", 8) != 8)
        std::exit(2);
    ::close(fd);
}

// Runs `argv` with `input` on standard input; returns the wall time in microseconds and
// fails the benchmark when the program does not exit 0.
double timedRun(const std::vector<const char*>& argv, const std::string& input)
{
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        std::exit(2);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child reads the pipe's read end as standard input and writes its output to /dev/null.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // The clock starts before spawning, so process start-up, feeding the input and the wait all
    // count.
    const auto start = Clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char* const*>(argv.data()), environ) != 0)
        std::exit(2);
    ::close(pipeFds[0]);
    // The parent's copy of the read end is already closed. Closing the write end after the whole
    // input is written lets the child see end of file.
    if (!input.empty() && ::write(pipeFds[1], input.data(), input.size()) != ssize_t(input.size()))
        std::exit(2);
    ::close(pipeFds[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed\n", argv[0]);
        std::exit(1);
    }
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // Takes the upper middle for even counts: with 300 samples it is index 150 of the sorted
    // times.
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    const int iterations = argc > 1 ? std::atoi(argv[1]) : 300;
    char pattern[] = "/tmp/bench_rename.XXXXXX";
    if (!::mkdtemp(pattern))
        return 2;
    const std::string root = pattern, from = root + "/from", to = root + "/to";
    if (::mkdir(from.c_str(), 0755) != 0 || ::mkdir(to.c_str(), 0755) != 0)
        return 2;
    // Both pins, the from directory's first, open every rename run's input.
    const std::string pins = pinLines(from) + pinLines(to);

    std::vector<double> helper, mv;
    for (int i = 0; i < iterations; ++i) {
        const std::string name = "file" + std::to_string(i);
        createFile(from + "/" + name + ".a");
        // After the pins come four frames: source directory, source name, destination directory,
        // destination name.
        helper.push_back(timedRun({VELTRUNE_RENAME_PROGRAM, nullptr},
                                  pins + frame(from) + frame(name + ".a") + frame(to) + frame(name + ".a")));
        // A separate .b file gives mv the same kind of move without touching the .a file the
        // helper has just moved.
        createFile(from + "/" + name + ".b");
        const std::string source = from + "/" + name + ".b", destination = to + "/" + name + ".b";
        mv.push_back(timedRun({"/bin/mv", "-n", source.c_str(), destination.c_str(), nullptr}, {}));
    }
    const std::string cleanup = "rm -rf '" + root + "'";
    if (std::system(cleanup.c_str()) != 0)
        return 2;

    const double helperMedian = median(helper), mvMedian = median(mv);
    std::printf("iterations        %d\n", iterations);
    std::printf("veltrune-rename   median %.0f us\n", helperMedian);
    std::printf("mv -n             median %.0f us\n", mvMedian);
    std::printf("ratio             %.2f (goal: below 1)\n", helperMedian / mvMedian);
    // Exit status 0 only when the helper's median is strictly below mv's.
    return helperMedian < mvMedian ? 0 : 1;
}
