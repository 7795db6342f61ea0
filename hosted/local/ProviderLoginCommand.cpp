/*
 * Maps a provider id to the terminal command that signs its tool in, by a linear scan of a fixed
 * table; any id not in the table, the empty id included, yields none.
 */
#include "hosted/local/ProviderLoginCommand.h"

namespace veltrune::ProviderLoginCommand {

std::optional<QString> command(const QString& providerId) {
    struct Entry {
        const char* providerId;
        const char* command;
    };
    static constexpr Entry entries[] = {
        {"claude", "claude setup-token"},     {"codex", "codex login"},
        {"gemini", "gemini auth login"},      {"cursor", "cursor-agent login"},
        {"opencode", "opencode auth login"},  {"muse-cli", "muse login"},
    };
    for (const Entry& entry : entries) {
        // The comparison is exact and case-sensitive, so "Codex" finds nothing.
        if (providerId == QLatin1String(entry.providerId)) {
            return QString::fromLatin1(entry.command);
        }
    }
    return std::nullopt;
}

} // namespace veltrune::ProviderLoginCommand
