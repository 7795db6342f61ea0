#include "desktop-driver/keys/BoundKeysRecord.h"

#include "desktop-driver/protocol/DriverError.h"
#include "desktop-driver/server/Descriptor.h"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <set>
#include <system_error>

#include <unistd.h>

namespace veltrune::driver::boundKeysRecord {

namespace {

constexpr std::string_view prefix = "bound-keys-";
constexpr std::string_view suffix = ".json";

struct Place {
    std::mutex mutex;
    std::filesystem::path file;  // empty: no record kept
};

Place& place() {
    static Place* instance = new Place;  // never destroyed: written while the process ends
    return *instance;
}

std::filesystem::path fileOf(const std::filesystem::path& directory, pid_t pid) {
    return directory / (std::string(prefix) + std::to_string(pid) + std::string(suffix));
}

// The process id in a record's file name ("bound-keys-<pid>.json", or its temporary file
// "bound-keys-<pid>.json.<pid>.tmp"); absent for any other name. `temporary` says which.
std::optional<pid_t> pidOf(std::string_view name, bool& temporary) {
    if (name.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    name.remove_prefix(prefix.size());
    std::size_t digits = 0;
    long long pid = 0;
    while (digits < name.size() && digits < 9 && name[digits] >= '0' && name[digits] <= '9') {
        pid = pid * 10 + (name[digits] - '0');
        ++digits;
    }
    if (digits == 0 || pid <= 0) {
        return std::nullopt;
    }
    const std::string_view rest = name.substr(digits);
    const std::string temporaryRest = std::string(suffix) + "." + std::to_string(pid) + ".tmp";
    temporary = rest == temporaryRest;
    if (rest != suffix && !temporary) {
        return std::nullopt;
    }
    return static_cast<pid_t>(pid);
}

bool running(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// A non-negative integer of at most `limit`; absent otherwise.
std::optional<std::uint32_t> bounded(const nlohmann::json& object, const char* key, std::uint32_t limit) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    if (found->is_number_unsigned() ? found->get<std::uint64_t>() > limit
                                    : found->get<std::int64_t>() < 0 || found->get<std::int64_t>() > limit) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(found->get<std::int64_t>());
}

std::optional<Entry> entryOf(const nlohmann::json& object) {
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto keycode = bounded(object, "keycode", 255);
    const auto keysym = bounded(object, "keysym", 0x1FFFFFFF);
    const auto groups = bounded(object, "groups", 255);
    const auto width = bounded(object, "width", 255);
    const auto types = object.find("types");
    const auto symbols = object.find("symbols");
    if (!keycode || *keycode < 8 || !keysym || !boundByTyping(*keysym) || !groups || !width ||
        types == object.end() || !types->is_array() || types->size() != 4 || symbols == object.end() ||
        !symbols->is_array()) {
        return std::nullopt;
    }
    Entry entry;
    entry.keycode = static_cast<std::uint8_t>(*keycode);
    entry.keysym = *keysym;
    entry.groups = static_cast<std::uint8_t>(*groups);
    entry.width = static_cast<std::uint8_t>(*width);
    for (std::size_t index = 0; index < 4; ++index) {
        const nlohmann::json& type = (*types)[index];
        if (!type.is_number_unsigned() || type.get<std::uint64_t>() > 255) {
            return std::nullopt;
        }
        entry.types[index] = static_cast<std::uint8_t>(type.get<std::uint64_t>());
    }
    // The own mapping of a spare keycode: at most four groups and not one symbol.
    const std::size_t groupCount = entry.groups & 0x0F;
    if (groupCount > 4 || symbols->size() != groupCount * entry.width) {
        return std::nullopt;
    }
    for (const nlohmann::json& symbol : *symbols) {
        if (!symbol.is_number_unsigned() || symbol.get<std::uint64_t>() != 0) {
            return std::nullopt;
        }
        entry.symbols.push_back(0);
    }
    return entry;
}

} // namespace

bool boundByTyping(std::uint32_t keysym) {
    // Never the space: typing on X Test needs the map's own space key, so it never binds one.
    return (keysym >= 0x21 && keysym <= 0x7E) || (keysym >= 0xA0 && keysym <= 0xFF) ||
           (keysym >= 0x01000100 && keysym <= 0x0110FFFF);
}

std::string serialize(const Record& record) {
    nlohmann::json entries = nlohmann::json::array();
    for (const Entry& entry : record.entries) {
        entries.push_back({
            {"keycode", entry.keycode},
            {"keysym", entry.keysym},
            {"types", entry.types},
            {"groups", entry.groups},
            {"width", entry.width},
            {"symbols", entry.symbols},
        });
    }
    const nlohmann::json object{{"display", record.display}, {"bound", std::move(entries)}};
    return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Record> parse(std::string_view text) {
    if (text.size() > maxBytes || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    const nlohmann::json object = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    if (!object.is_object()) {
        return std::nullopt;
    }
    const auto display = object.find("display");
    const auto bound = object.find("bound");
    if (display == object.end() || !display->is_string() || bound == object.end() || !bound->is_array() ||
        bound->size() > 248) {
        return std::nullopt;
    }
    Record record;
    record.display = display->get<std::string>();
    std::set<std::uint8_t> keycodes;
    for (const nlohmann::json& item : *bound) {
        std::optional<Entry> entry = entryOf(item);
        if (!entry || !keycodes.insert(entry->keycode).second) {
            return std::nullopt;
        }
        record.entries.push_back(std::move(*entry));
    }
    return record;
}

void keepIn(const std::filesystem::path& directory) {
    Place& kept = place();
    const std::lock_guard lock(kept.mutex);
    kept.file = fileOf(directory, ::getpid());
}

bool write(const Record& record) {
    Place& kept = place();
    const std::lock_guard lock(kept.mutex);
    if (kept.file.empty()) {
        return true;
    }
    if (record.entries.empty()) {
        return ::unlink(kept.file.c_str()) == 0 || errno == ENOENT;
    }
    try {
        descriptor::write(kept.file, serialize(record));
    } catch (const DriverError&) {
        return false;
    }
    return true;
}

std::vector<LeftBehind> leftBehind(const std::filesystem::path& directory, const std::string& display) {
    std::vector<LeftBehind> found;
    std::error_code error;
    for (const auto& item : std::filesystem::directory_iterator(directory, error)) {
        const std::string name = item.path().filename().string();
        bool temporary = false;
        const std::optional<pid_t> pid = pidOf(name, temporary);
        if (!pid || *pid == ::getpid() || running(*pid)) {
            continue;
        }
        std::optional<Record> record;
        if (!temporary) {
            if (const auto bytes = descriptor::readSmall(item.path(), maxBytes)) {
                record = parse(*bytes);
            }
        }
        if (!record) {
            ::unlink(item.path().c_str());
        } else if (record->display == display) {
            found.push_back({item.path(), std::move(*record)});
        }
    }
    return found;
}

} // namespace veltrune::driver::boundKeysRecord
