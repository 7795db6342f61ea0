#include "desktop-driver/server/Descriptor.h"

#include "desktop-driver/protocol/DriverError.h"
#include "desktop-driver/protocol/DriverProtocol.h"
#include "desktop-driver/protocol/WireFormat.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <string_view>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrune::driver::descriptor {

namespace {

bool writeAll(int file, const std::string& bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

} // namespace

std::string serialize(pid_t pid, const std::string& socketPath, const std::string& token) {
    const nlohmann::json object = {
        {"driverVersion", driverVersion},
        {"pid", static_cast<std::int64_t>(pid)},
        {"protocolVersion", driverProtocolVersion},
        {"socketPath", socketPath},
        {"token", token},
    };
    return wire::serialize(object);
}

void write(const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path temporary = path.string() + "." + std::to_string(::getpid()) + ".tmp";
    const int file = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (file < 0) {
        throw DriverError::couldNotWriteDescriptor();
    }
    // A temporary file left by an earlier failed start keeps its old mode through O_CREAT.
    const bool complete = ::fchmod(file, 0600) == 0 && writeAll(file, bytes);
    ::close(file);
    if (!complete || ::rename(temporary.c_str(), path.c_str()) != 0) {
        throw DriverError::couldNotWriteDescriptor();
    }
}

std::optional<std::string> readSmall(const std::filesystem::path& path, std::size_t maxBytes) {
    // Whatever may have taken the file's place must not stall or swell the process: a link is
    // not followed, a pipe or device is not waited on, and a file larger than the cap is not
    // read. Each of them counts as a file that cannot be read.
    const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (file < 0) {
        return std::nullopt;
    }
    struct stat status {};
    bool readable = ::fstat(file, &status) == 0 && S_ISREG(status.st_mode);
    // One byte past the cap tells a file that is too large from one that just fits.
    std::string bytes(maxBytes + 1, '\0');
    std::size_t size = 0;
    while (readable && size < bytes.size()) {
        const ssize_t count = ::read(file, bytes.data() + size, bytes.size() - size);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            readable = count == 0;
            break;
        }
        size += static_cast<std::size_t>(count);
    }
    ::close(file);
    if (!readable || size > maxBytes) {
        return std::nullopt;
    }
    bytes.resize(size);
    return bytes;
}

std::optional<std::int64_t> readPid(const std::filesystem::path& path) {
    const std::optional<std::string> bytes = readSmall(path, maxReadBytes);
    // The parser would take a zero byte for the end of the text.
    if (!bytes || bytes->find('\0') != std::string::npos) {
        return std::nullopt;
    }
    const std::string_view text(*bytes);
    const nlohmann::json object = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto pid = object.find("pid");
    if (pid == object.end() || !pid->is_number_integer() ||
        (pid->is_number_unsigned() && pid->get<std::uint64_t>() > INT64_MAX)) {
        return std::nullopt;
    }
    return pid->get<std::int64_t>();
}

} // namespace veltrune::driver::descriptor
