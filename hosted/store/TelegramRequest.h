#pragma once

#include <QString>

namespace veltrune {

// What the Telegram pass-through lets through. The section's calls carry the signed-in
// user's token, so only the link's own resources may be named: the prefix itself, or the
// prefix followed by "/"-separated segments of ASCII letters, digits, "_" and "-". Nothing
// that could leave the prefix or reach another resource passes ("..", "%2F", "?", "#", an
// empty segment, "telegramX").
struct TelegramRequest {
    static inline const QString pathPrefix = QStringLiteral("/v1/account/telegram");

    // "GET", "POST" or "DELETE", exactly.
    static bool allowsMethod(const QString& method);
    static bool allowsPath(const QString& path);
};

} // namespace veltrune
