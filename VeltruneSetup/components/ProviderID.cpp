/*
 * Maps each ProviderID to its fixed identifier text and back, and plugs that text into the JSON
 * encoder and decoder.
 */
#include "VeltruneSetup/components/ProviderID.h"

namespace veltrune {

QString rawValue(ProviderID id) {
    switch (id) {
    case ProviderID::cursor: return QStringLiteral("cursor");
    case ProviderID::codex: return QStringLiteral("codex");
    case ProviderID::claude: return QStringLiteral("claude");
    case ProviderID::gemini: return QStringLiteral("gemini");
    case ProviderID::opencode: return QStringLiteral("opencode");
    case ProviderID::claudeDesktop: return QStringLiteral("claude-desktop");
    case ProviderID::antigravityCli: return QStringLiteral("antigravity-cli");
    case ProviderID::antigravityIde: return QStringLiteral("antigravity-ide");
    case ProviderID::zcode: return QStringLiteral("zcode");
    case ProviderID::museCli: return QStringLiteral("muse-cli");
    }
    // Reached only for a value outside the enum; it gives the empty text, which no provider
    // matches when read back.
    return {};
}

const std::array<ProviderID, 10>& allProviderIds() {
    // Built once, on the first call. The count of 10 has to grow with the enum, or lookups by text
    // would miss any new provider.
    static const std::array<ProviderID, 10> ids{ProviderID::cursor,         ProviderID::codex,          ProviderID::claude,
                                                ProviderID::gemini,         ProviderID::opencode,       ProviderID::claudeDesktop,
                                                ProviderID::antigravityCli, ProviderID::antigravityIde, ProviderID::zcode,
                                                ProviderID::museCli};
    return ids;
}

std::optional<ProviderID> providerIdFromRawValue(const QString& raw) {
    // A linear scan over all ten that compares exact text, so "Cursor" or " cursor" gives none.
    for (ProviderID id : allProviderIds()) {
        if (rawValue(id) == raw) {
            return id;
        }
    }
    return std::nullopt;
}

JSONValue encode(ProviderID id) {
    return JSONValue(rawValue(id));
}

namespace decoding {

ProviderID Decoder<ProviderID>::decode(const Json& json, std::string_view what) {
    const QString text = Decoder<QString>::decode(json, what);
    if (const auto id = providerIdFromRawValue(text)) {
        return *id;
    }
    // With `what` set to "provider" and the text "foo", the message reads: provider: unknown
    // provider "foo".
    throw DecodingError(std::string(what) + ": unknown provider \"" + text.toStdString() + "\"");
}

} // namespace decoding

} // namespace veltrune
