#include "hosted/format/VTFormat.h"

#include <array>
#include <cmath>

namespace veltrune::VTFormat {

namespace {

struct Scaled {
    double value = 0;
    std::size_t unit = 0;
};

// The count in the largest decimal unit that keeps it at 1000 or more, capped at the last unit.
template <std::size_t N>
Scaled scale(std::int64_t count) {
    Scaled scaled{count < 0 ? 0.0 : static_cast<double>(count), 0};
    while (scaled.value >= 1000 && scaled.unit + 1 < N) {
        scaled.value /= 1000;
        ++scaled.unit;
    }
    return scaled;
}

QString whole(double value) {
    return QString::number(std::llround(value));
}

} // namespace

QString celsius(double degrees) {
    const double rounded = std::round(degrees);
    // 2^63 is exactly representable; every finite double below it and at or above -2^63 fits.
    if (!std::isfinite(rounded) || rounded < -9223372036854775808.0 || rounded >= 9223372036854775808.0) {
        return QStringLiteral("Unknown");
    }
    return QString::number(static_cast<long long>(rounded)) + QStringLiteral(" \u00B0C");
}

QString bytes(std::int64_t count) {
    static constexpr std::array<const char*, 6> units{"B", "KB", "MB", "GB", "TB", "PB"};
    Scaled scaled = scale<units.size()>(count);
    // 999,600 bytes read "1 MB", not "1000 KB".
    if (std::round(scaled.value) >= 1000 && scaled.unit + 1 < units.size()) {
        scaled.value /= 1000;
        ++scaled.unit;
    }
    const QString unit = QString::fromLatin1(units[scaled.unit]);
    if (scaled.unit > 0) {
        const double tenths = std::round(scaled.value * 10) / 10;
        if (tenths < 10 && tenths != std::floor(tenths)) {
            return QString::number(tenths, 'f', 1) + QLatin1Char(' ') + unit;
        }
    }
    return whole(scaled.value) + QLatin1Char(' ') + unit;
}

QString spokenBytes(std::int64_t count) {
    static constexpr std::array<const char*, 6> units{"bytes", "kilobytes", "megabytes",
                                                      "gigabytes", "terabytes", "petabytes"};
    const Scaled scaled = scale<units.size()>(count);
    return whole(scaled.value) + QLatin1Char(' ') + QString::fromLatin1(units[scaled.unit]);
}

} // namespace veltrune::VTFormat
