#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace veltrune {

// The Telegram addresses the section opens, shows as a QR code or copies. Only an "https"
// address on Telegram's public short-link host that names a bot ("https://t.me/<bot>",
// optionally with a query such as "?start=...") ever leaves the section; anything else the
// service sends is not offered at all.
struct TelegramSectionLinks {
    // Telegram's public short-link host: the setting's default.
    static inline const QString defaultShortLinkHost = QUrl(QStringLiteral("https://t.me")).host();

    // A Telegram bot user name as this section accepts one: 5 to 32 ASCII letters, digits
    // and "_".
    static bool isBotUsername(const QString& name);

    // "https://<host>/<botUsername>", when the name is a bot user name; none otherwise.
    static std::optional<QUrl> botLink(const std::optional<QString>& botUsername,
                                       const QString& host = defaultShortLinkHost);

    // The pairing's address when it is an "https" address on the host whose path is a slash
    // and a bot user name, with no user, port or fragment; none otherwise.
    static std::optional<QUrl> pairingLink(const std::optional<QString>& url,
                                           const QString& host = defaultShortLinkHost);
};

} // namespace veltrune
