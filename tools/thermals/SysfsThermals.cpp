/*
 * Walks the hwmon and thermal class directories under a given root and fills one ThermalsSample.
 * Hardware-monitor chips add readings for their tiered temperature inputs. Thermal zones add a
 * reading when their type has a tier, and they raise the sample's pressure from their trip points.
 * Every file is opened relative to an already open directory, and a missing or malformed file only
 * drops its own value.
 */
#include "tools/thermals/SysfsThermals.h"

#include "tools/thermals/SensorTier.h"
#include "tools/thermals/SysfsFile.h"
#include "tools/thermals/ThermalPressure.h"

#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace veltrune::thermals {

namespace {

// Trip points past this many in one zone are ignored.
constexpr std::size_t maxTrips = 32;

// A directory listing that closes itself.
class Directory {
public:
    explicit Directory(DIR* opened) : handle(opened) {}
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    ~Directory()
    {
        if (handle)
            ::closedir(handle);
    }
    explicit operator bool() const { return handle != nullptr; }
    int descriptor() const { return ::dirfd(handle); }
    const char* next()
    {
        const dirent* entry = ::readdir(handle);
        return entry ? entry->d_name : nullptr;
    }

private:
    DIR* handle;
};

// When fdopendir fails it does not take the descriptor, so the descriptor is closed here. On
// success the DIR owns it.
DIR* openChild(int parent, const char* name)
{
    const int fd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    DIR* dir = ::fdopendir(fd);
    if (!dir)
        ::close(fd);
    return dir;
}

bool tripType(const char* text, TripType& type)
{
    static constexpr struct {
        const char* text;
        TripType type;
    } names[] = {{"critical", TripType::critical},
                 {"hot", TripType::hot},
                 {"passive", TripType::passive},
                 {"active", TripType::active}};
    for (const auto& name : names) {
        if (std::strcmp(text, name.text) == 0) {
            type = name.type;
            return true;
        }
    }
    return false;
}

// One hardware-monitor chip: its temperature inputs whose name has a tier.
void readChip(Directory& chip, int chipNumber, ReadingList& readings)
{
    char chipName[64];
    // A chip whose name cannot be read contributes no readings.
    if (!readSysfsText(chip.descriptor(), "name", chipName, sizeof chipName))
        return;
    while (const char* entry = chip.next()) {
        int index = 0;
        if (!matchIndexedName(entry, "temp", "_input", index))
            continue;
        char labelFile[32], label[64] = {};
        std::snprintf(labelFile, sizeof labelFile, "temp%d_label", index);
        if (!readSysfsText(chip.descriptor(), labelFile, label, sizeof label))
            label[0] = '\0';
        Reading reading;
        reading.setName(chipName, label);
        reading.chip = chipNumber;
        long long milliCelsius = 0;
        // Sensors without a tier are dropped before their value is read.
        if (sensorTier(reading.name) == 0 || !readSysfsInteger(chip.descriptor(), entry, milliCelsius))
            continue;
        // The kernel reports millidegrees, so 45500 becomes 45.5.
        reading.celsius = static_cast<double>(milliCelsius) / 1000;
        // Once the list is full, further readings are dropped.
        readings.add(reading);
    }
}

// One thermal zone: a reading when its type has a tier, and its pressure level when it has a
// trip point to judge by. Trip points at or below 0 degrees are unset or invalid ones.
void readZone(Directory& zone, ThermalsSample& sample)
{
    char type[64];
    // An unreadable type leaves an empty name with tier 0, but the zone can still count for
    // pressure through its trip points.
    if (!readSysfsText(zone.descriptor(), "type", type, sizeof type))
        type[0] = '\0';
    TripPoint trips[maxTrips];
    std::size_t tripCount = 0;
    while (const char* entry = zone.next()) {
        int index = 0;
        if (tripCount == maxTrips || !matchIndexedName(entry, "trip_point_", "_type", index))
            continue;
        char tripText[32], temperatureFile[48];
        std::snprintf(temperatureFile, sizeof temperatureFile, "trip_point_%d_temp", index);
        // The trip is parsed straight into the next free slot and is kept only by advancing
        // tripCount. A rejected trip is overwritten by the next one.
        TripPoint& trip = trips[tripCount];
        if (readSysfsText(zone.descriptor(), entry, tripText, sizeof tripText) && tripType(tripText, trip.type)
            && readSysfsInteger(zone.descriptor(), temperatureFile, trip.milliCelsius) && trip.milliCelsius > 0)
            ++tripCount;
    }
    const bool hasTier = sensorTier(type) != 0;
    long long milliCelsius = 0;
    // A zone with neither a tier nor a trip point is skipped without reading its temperature.
    if ((!hasTier && tripCount == 0) || !readSysfsInteger(zone.descriptor(), "temp", milliCelsius))
        return;
    if (hasTier) {
        Reading reading;
        // Zone readings keep chip -1, so they are never paired as Tctl and Tdie with a
        // hardware-monitor chip's reading.
        reading.setName(type, nullptr);
        reading.celsius = static_cast<double>(milliCelsius) / 1000;
        sample.readings.add(reading);
    }
    if (tripCount > 0) {
        const int level = zonePressure(milliCelsius, trips, tripCount);
        if (!sample.pressure || level > *sample.pressure)
            sample.pressure = level;
    }
}

// Calls `read` for every subfolder of `root`/`classPath` whose name is `prefix` and digits.
template <typename Read>
void forEachDevice(const char* root, const char* classPath, const char* prefix, Read read)
{
    char path[4096];
    // A root too long for the buffer is skipped rather than truncated.
    if (std::snprintf(path, sizeof path, "%s/%s", root, classPath) >= int(sizeof path))
        return;
    Directory devices(::opendir(path));
    if (!devices)
        return;
    while (const char* entry = devices.next()) {
        int index = 0;
        // An empty suffix means the digits must end the name, so "hwmon3" matches while "." and
        // ".." do not.
        if (!matchIndexedName(entry, prefix, "", index))
            continue;
        Directory device(openChild(devices.descriptor(), entry));
        if (device)
            read(device);
    }
}

} // namespace

void readSysfsThermals(const char* root, ThermalsSample& sample)
{
    int chips = 0;
    // Chips are numbered in the order their directories open, which tells two chips of the same
    // name apart.
    forEachDevice(root, "class/hwmon", "hwmon", [&](Directory& chip) { readChip(chip, chips++, sample.readings); });
    forEachDevice(root, "class/thermal", "thermal_zone", [&](Directory& zone) { readZone(zone, sample); });
}

} // namespace veltrune::thermals
