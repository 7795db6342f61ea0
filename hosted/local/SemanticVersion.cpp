/*
 * Turns version texts into lists of integers and compares them: components strips tags and a
 * leading "v", splits at dots and reads each piece through number, and isNewer compares two such
 * lists position by position.
 */
#include "hosted/local/SemanticVersion.h"

#include <QRegularExpression>
#include <QList>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <optional>

namespace veltrune::SemanticVersion {

namespace {

// A piece of digits only, within the signed 64-bit range.
std::optional<std::int64_t> number(QStringView piece) {
    if (piece.isEmpty()) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    for (const QChar character : piece) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9')) {
            return std::nullopt;
        }
        const int digit = character.unicode() - '0';
        // Rejects the piece before value * 10 + digit would pass the 64-bit maximum, so a 20-digit
        // piece such as 99999999999999999999 makes the whole version unreadable.
        if (value > (std::numeric_limits<std::int64_t>::max() - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

} // namespace

std::vector<std::int64_t> components(const QString& text) {
    QString core = text;
    static const QRegularExpression separators(QStringLiteral("[+-]"));
    // Only the first non-empty part between "+" and "-" signs is kept, so "1.4.2-beta.1" and
    // "1.4.2" both give [1, 4, 2] and neither is newer than the other.
    const QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    if (!parts.isEmpty()) {
        core = parts.first();
    }
    if (core.startsWith(QLatin1Char('v'))) {
        core.remove(0, 1);
    }
    std::vector<std::int64_t> result;
    for (const QStringView piece : QStringView(core).split(QLatin1Char('.'), Qt::SkipEmptyParts)) {
        const auto value = number(piece);
        if (!value) {
            return {};
        }
        result.push_back(*value);
    }
    return result;
}

bool isNewer(const QString& candidate, const QString& current) {
    const std::vector<std::int64_t> a = components(candidate);
    if (a.empty()) {
        return false;
    }
    const std::vector<std::int64_t> b = components(current);
    if (b.empty()) {
        return true;
    }
    // The shorter list is padded with 0: "1.4" against "1.4.0" is equal and so not newer, while
    // "1.4.10" beats "1.4.9" at index 2 since 10 > 9.
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t index = 0; index < length; ++index) {
        const std::int64_t left = index < a.size() ? a[index] : 0;
        const std::int64_t right = index < b.size() ? b[index] : 0;
        if (left != right) {
            return left > right;
        }
    }
    return false;
}

} // namespace veltrune::SemanticVersion
