/*
 * Finds the installed or running Claude Desktop, reads its version and refuses any version whose
 * major number is not the supported one. version() asks the locator for the location and then for
 * the version text there. gate() takes the first non-empty dot-separated piece of that text,
 * parses it with decimalInteger and compares it with Labels::supportedMajor.
 */
#include "desktop-driver/desktop/ClaudeDesktop.h"

#include "desktop-driver/desktop/Labels.h"
#include "desktop-driver/protocol/DriverError.h"

#include <limits>
#include <utility>

namespace veltrune::driver {

namespace {

// A decimal integer with an optional leading sign and nothing else.
std::optional<long long> decimalInteger(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    long long result = 0;
    for (const char digit : text) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        // Rejects a digit that would push the value past the long long maximum. For example, with
        // result 922337203685477580 and digit 8, the bound is 922337203685477579, so parsing stops
        // there.
        if (result > (std::numeric_limits<long long>::max() - (digit - '0')) / 10) {
            return std::nullopt;
        }
        result = result * 10 + (digit - '0');
    }
    return negative ? -result : result;
}

} // namespace

ClaudeDesktop::ClaudeDesktop(Platform platform) : m_platform(std::move(platform)) {}

std::optional<std::filesystem::path> ClaudeDesktop::installedURL() const {
    return m_platform.locator->installedLocation();
}

std::optional<std::string> ClaudeDesktop::version(const std::optional<RunningApp>& app) const {
    std::optional<std::filesystem::path> location;
    // Uses the running process's own installation when its location is known, otherwise the
    // installed copy.
    if (app && app->location) {
        location = app->location;
    } else {
        location = installedURL();
    }
    if (!location) {
        return std::nullopt;
    }
    return m_platform.locator->version(*location);
}

void ClaudeDesktop::gate(const std::optional<std::string>& version) {
    if (!version) {
        throw DriverError::appMissing();
    }
    std::string_view rest = *version;
    std::string_view firstPiece;
    // Skips empty leading pieces, so ".2.1" yields "2". With "..." nothing is found,
    // decimalInteger returns none and the version is refused. "2.26454.2" yields 2 and passes.
    while (!rest.empty()) {
        const std::size_t dot = rest.find('.');
        const std::string_view piece = rest.substr(0, dot);
        if (!piece.empty()) {
            firstPiece = piece;
            break;
        }
        if (dot == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(dot + 1);
    }
    if (decimalInteger(firstPiece) == Labels::supportedMajor) {
        return;
    }
    throw DriverError::unsupportedVersion(*version);
}

} // namespace veltrune::driver
