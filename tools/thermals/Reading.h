#pragma once

#include <cstddef>

namespace veltrune::thermals {

// One temperature sensor's value. The name is the hardware-monitor chip and its label
// ("k10temp/Tctl", "coretemp/Package id 0"), the chip alone when it has no label
// ("cpu_thermal"), or a thermal zone's type ("x86_pkg_temp").
struct Reading {
    static constexpr std::size_t nameCapacity = 128;
    char name[nameCapacity] = {};
    double celsius = 0;
    // The hardware-monitor chip the reading came from, numbered in the order the chips were
    // read; -1 for a thermal zone. Tells two chips of the same name apart.
    int chip = -1;

    // Names the reading `chip/label`, or `chip` alone when there is no label; a name too long
    // for the capacity is cut short.
    void setName(const char* chip, const char* label);
};

// The readings of one run, in the order they were found; readings past the capacity are dropped.
struct ReadingList {
    static constexpr std::size_t capacity = 128;
    Reading items[capacity];
    std::size_t count = 0;

    // Appends a copy of `reading`; false when the list is full.
    bool add(const Reading& reading);
};

} // namespace veltrune::thermals
