#include "desktop-driver/server/Descriptor.h"

#include "desktop-driver/protocol/DriverError.h"
#include "desktop-driver/protocol/DriverProtocol.h"
#include "desktop-driver/protocol/WireFormat.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <fstream>
#include <iterator>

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

std::optional<std::int64_t> readPid(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const nlohmann::json object = nlohmann::json::parse(bytes, nullptr, false);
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
