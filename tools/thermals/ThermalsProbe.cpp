/*
 * Runs one probe: reads the sensor tree under sysfsRoot, reduces its readings to one chip
 * temperature, and formats that with the zone pressure into `line`, returning the line's length.
 */
#include "tools/thermals/ThermalsProbe.h"

#include "tools/thermals/ChipCelsius.h"
#include "tools/thermals/SysfsThermals.h"
#include "tools/thermals/ThermalsLine.h"

namespace veltrune::thermals {

std::size_t probeThermals(const char* sysfsRoot, char* line, std::size_t size)
{
    ThermalsSample sample;
    readSysfsThermals(sysfsRoot, sample);
    return formatThermalsLine(line, size, chipCelsius(sample.readings.items, sample.readings.count),
                              sample.pressure);
}

} // namespace veltrune::thermals
