/*
 * Gives a name its tier by scanning the table in order and returning the tier of the first match,
 * or 0 when none matches.
 */
#include "tools/thermals/SensorTier.h"

#include <cstring>

namespace veltrune::thermals {

namespace {

struct TierRule {
    const char* name;
    bool prefix; // the name only has to begin with `name`
    int tier;
};

constexpr TierRule rules[] = {
    {"k10temp/Tdie", false, 1},
    {"k10temp/Tctl", false, 1},
    {"zenpower/Tdie", false, 1},
    {"zenpower/Tctl", false, 1},
    {"coretemp/Package id ", true, 1},
    {"x86_pkg_temp", false, 1},
    {"cpu-thermal", false, 1},
    {"cpu_thermal", false, 1},
    {"soc_thermal", false, 2},
    {"soc-thermal", false, 2},
};

} // namespace

int sensorTier(const char* name)
{
    for (const TierRule& rule : rules) {
        // A prefix rule compares only the rule's own length, so "coretemp/Package id 0" and
        // "coretemp/Package id 1" both match.
        const bool matches = rule.prefix ? std::strncmp(name, rule.name, std::strlen(rule.name)) == 0
                                         : std::strcmp(name, rule.name) == 0;
        if (matches)
            return rule.tier;
    }
    return 0;
}

} // namespace veltrune::thermals
