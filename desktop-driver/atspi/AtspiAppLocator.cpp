#include "desktop-driver/atspi/AtspiAppLocator.h"

#include "desktop-driver/atspi/AtspiSystem.h"
#include "desktop-driver/atspi/X11AppWindows.h"
#include "desktop-driver/desktop/Labels.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include <unistd.h>

namespace veltrune::driver {

namespace {

constexpr std::size_t maxPackageBytes = 1048576;
constexpr int maxAncestors = 16;
constexpr auto launchPoll = std::chrono::milliseconds(250);

std::filesystem::path resolvedPath(const std::filesystem::path& path) {
    std::error_code error;
    auto resolved = std::filesystem::canonical(path, error);
    return error ? std::filesystem::path() : resolved;
}

std::filesystem::path procFile(std::int32_t pid, const char* name) {
    return std::filesystem::path("/proc") / std::to_string(pid) / name;
}

std::vector<std::string> commandLine(std::int32_t pid) {
    std::ifstream in(procFile(pid, "cmdline"), std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (arguments.size() < 3 && std::getline(in, argument, '\0')) {
        arguments.push_back(argument);
    }
    return arguments;
}

// The parent's process id, from the field after the command name in /proc/<pid>/stat (the
// name is in parentheses and may itself hold spaces and parentheses).
std::int32_t parentOf(std::int32_t pid) {
    std::ifstream in(procFile(pid, "stat"));
    std::string stat;
    std::getline(in, stat);
    const auto close = stat.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream rest(stat.substr(close + 1));
    char state = 0;
    std::int32_t parent = 0;
    rest >> state >> parent;
    return rest ? parent : 0;
}

std::vector<std::filesystem::path> splitPaths(const char* list) {
    std::vector<std::filesystem::path> paths;
    std::string_view rest = list == nullptr ? std::string_view() : std::string_view(list);
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string_view piece = rest.substr(0, colon);
        if (!piece.empty() && piece.front() == '/') {
            paths.emplace_back(piece);
        }
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
    return paths;
}

std::string entryFileName() { return std::string(Labels::bundleId) + ".desktop"; }

// The command line of the desktop entry at `file`; absent unless it starts an application.
std::optional<std::vector<std::string>> commandIn(const std::filesystem::path& file) {
    const auto entry = DesktopEntry::read(file);
    return entry ? entry->command() : std::nullopt;
}

} // namespace

AtspiAppLocator::AtspiAppLocator(std::vector<std::filesystem::path> dataDirectories)
    : m_dataDirectories(std::move(dataDirectories)) {}

std::vector<std::filesystem::path> AtspiAppLocator::xdgDataDirectories() {
    std::vector<std::filesystem::path> directories;
    if (const char* home = std::getenv("XDG_DATA_HOME"); home != nullptr && home[0] == '/') {
        directories.emplace_back(home);
    } else if (const char* user = std::getenv("HOME"); user != nullptr && user[0] == '/') {
        directories.push_back(std::filesystem::path(user) / ".local" / "share");
    }
    auto system = splitPaths(std::getenv("XDG_DATA_DIRS"));
    if (system.empty()) {
        system = {"/usr/local/share", "/usr/share"};
    }
    directories.insert(directories.end(), system.begin(), system.end());
    return directories;
}

std::optional<std::filesystem::path> AtspiAppLocator::program(const std::vector<std::string>& exec) {
    if (exec.empty() || exec.front().empty()) {
        return std::nullopt;
    }
    const std::filesystem::path first(exec.front());
    if (first.is_absolute()) {
        return first;
    }
    if (exec.front().find('/') != std::string::npos) {
        return std::nullopt;
    }
    for (const auto& directory : splitPaths(std::getenv("PATH"))) {
        const auto candidate = directory / first;
        if (::access(candidate.c_str(), X_OK) == 0) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool AtspiAppLocator::runsProgram(std::int32_t pid, const std::filesystem::path& program) {
    const std::filesystem::path wanted = resolvedPath(program);
    if (wanted.empty()) {
        return false;
    }
    for (int depth = 0; depth < maxAncestors && pid > 1; ++depth) {
        if (resolvedPath(procFile(pid, "exe")) == wanted) {
            return true;
        }
        const auto arguments = commandLine(pid);
        // A script: its interpreter runs with the script's path as first argument.
        if (arguments.size() >= 2 && std::filesystem::path(arguments[1]).is_absolute() &&
            resolvedPath(arguments[1]) == wanted) {
            return true;
        }
        pid = parentOf(pid);
    }
    return false;
}

std::optional<std::string> AtspiAppLocator::packageVersion(const std::filesystem::path& packageJson) {
    std::ifstream in(packageJson, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::string text(maxPackageBytes + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got > maxPackageBytes) {
        return std::nullopt;
    }
    text.resize(got);
    const nlohmann::json package = nlohmann::json::parse(text, nullptr, false);
    if (!package.is_object()) {
        return std::nullopt;
    }
    const auto version = package.find("version");
    if (version == package.end() || !version->is_string()) {
        return std::nullopt;
    }
    return version->get<std::string>();
}

std::optional<std::filesystem::path> AtspiAppLocator::installedLocation() {
    for (const auto& directory : m_dataDirectories) {
        const auto file = directory / "applications" / entryFileName();
        if (const auto command = commandIn(file); command && program(*command)) {
            return file;
        }
    }
    return std::nullopt;
}

std::optional<RunningApp> AtspiAppLocator::running() {
    const auto location = installedLocation();
    if (!location) {
        return std::nullopt;
    }
    const auto command = commandIn(*location);
    const auto executable = command ? program(*command) : std::nullopt;
    if (!executable) {
        return std::nullopt;
    }
    for (const std::int32_t pid : AtspiSystem::applicationPids()) {
        if (runsProgram(pid, *executable)) {
            return RunningApp{pid, *location};
        }
    }
    return std::nullopt;
}

std::optional<std::string> AtspiAppLocator::version(const std::filesystem::path& location) {
    const auto command = commandIn(location);
    const auto executable = command ? program(*command) : std::nullopt;
    if (!executable) {
        return std::nullopt;
    }
    const std::filesystem::path resolved = resolvedPath(*executable);
    const std::filesystem::path folder = (resolved.empty() ? *executable : resolved).parent_path();
    for (const auto& metadata : {folder / "package.json", folder / "resources" / "app" / "package.json"}) {
        if (auto found = packageVersion(metadata)) {
            return found;
        }
    }
    return std::nullopt;
}

std::optional<RunningApp> AtspiAppLocator::open(const std::filesystem::path& location, double timeoutSeconds) {
    const auto entry = DesktopEntry::read(location);
    const auto command = entry ? entry->command() : std::nullopt;
    const auto executable = command ? program(*command) : std::nullopt;
    if (!executable) {
        return std::nullopt;
    }
    QStringList arguments;
    for (std::size_t i = 1; i < command->size(); ++i) {
        arguments << QString::fromStdString((*command)[i]);
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The app builds its accessibility tree only when this is set at its start.
    environment.insert("ACCESSIBILITY_ENABLED", "1");
    environment.remove("QT_NO_GLIB");
    QProcess process;
    process.setProgram(QString::fromStdString(executable->string()));
    process.setArguments(arguments);
    process.setProcessEnvironment(environment);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    if (!entry->path.empty()) {
        process.setWorkingDirectory(QString::fromStdString(entry->path));
    }
    if (!process.startDetached()) {
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true) {
        if (auto app = running()) {
            return app;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(launchPoll);
    }
}

void AtspiAppLocator::activate(const RunningApp& app) { X11AppWindows::activate(app.pid); }

} // namespace veltrune::driver
