#pragma once

#include "hosted/json/JSONDecoding.h"
#include "hosted/json/JSONValue.h"

#include <QHashFunctions>
#include <QString>

#include <array>
#include <optional>

namespace veltrune {

// The providers whose logo the app knows. Provider records carry the provider as plain text; the
// logo turns that text into a ProviderID only to choose what to draw.
enum class ProviderID { cursor, codex, claude, gemini, opencode, claudeDesktop, antigravityCli, antigravityIde, zcode, museCli };

// The identifier text: "cursor", "codex", "claude", "gemini", "opencode", "claude-desktop",
// "antigravity-cli", "antigravity-ide", "zcode", "muse-cli".
QString rawValue(ProviderID id);

// The provider whose identifier is exactly `raw` (case-sensitive, whole text); none otherwise.
std::optional<ProviderID> providerIdFromRawValue(const QString& raw);

// Every provider, in declaration order.
const std::array<ProviderID, 10>& allProviderIds();

// One text value.
JSONValue encode(ProviderID id);

inline size_t qHash(ProviderID id, size_t seed = 0) noexcept { return ::qHash(rawValue(id), seed); }

namespace decoding {

// One text value that names a known provider; anything else is a data error.
template <>
struct Decoder<ProviderID> {
    static ProviderID decode(const Json& json, std::string_view what);
};

} // namespace decoding

} // namespace veltrune
