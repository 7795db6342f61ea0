/*
 * Fills in reading names and appends readings to a fixed-size list.
 */
#include "tools/thermals/Reading.h"

#include <cstdio>

namespace veltrune::thermals {

void Reading::setName(const char* chip, const char* label)
{
    // A null or empty label gives the chip name alone, for example "cpu_thermal" with no slash.
    if (label && *label)
        std::snprintf(name, sizeof name, "%s/%s", chip, label);
    else
        std::snprintf(name, sizeof name, "%s", chip);
}

bool ReadingList::add(const Reading& reading)
{
    if (count == capacity)
        return false;
    items[count++] = reading;
    return true;
}

} // namespace veltrune::thermals
