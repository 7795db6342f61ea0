/*
 * Screens the Telegram addresses before the section uses them. botLink builds an address from a
 * name it has checked. pairingLink parses the service's string strictly and rejects anything
 * beyond scheme, host, a one-segment bot path and a query. Both rely on isBotUsername, so one name
 * rule governs both.
 */
#include "VeltruneSetup/dashboard/TelegramSectionLinks.h"

namespace veltrune {

bool TelegramSectionLinks::isBotUsername(const QString& name) {
    // Length counts UTF-16 units before any character is checked; "abcd" fails here with 4.
    if (name.size() < 5 || name.size() > 32) {
        return false;
    }
    for (const QChar character : name) {
        // Comparing raw code units keeps out non-ASCII letters and digits such as "é" that QChar
        // would still class as letters.
        const char16_t unit = character.unicode();
        const bool allowed = (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
                             (unit >= u'0' && unit <= u'9') || unit == u'_';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

std::optional<QUrl> TelegramSectionLinks::botLink(const std::optional<QString>& botUsername,
                                                  const QString& host) {
    if (!botUsername || !isBotUsername(*botUsername)) {
        return std::nullopt;
    }
    QUrl link;
    link.setScheme(QStringLiteral("https"));
    link.setHost(host);
    link.setPath(QLatin1Char('/') + *botUsername);
    // A host QUrl rejects leaves the address invalid, so a bad host setting yields none.
    if (!link.isValid()) {
        return std::nullopt;
    }
    return link;
}

std::optional<QUrl> TelegramSectionLinks::pairingLink(const std::optional<QString>& url,
                                                      const QString& host) {
    if (!url) {
        return std::nullopt;
    }
    // Strict parsing rejects malformed percent-encoding rather than repairing it.
    const QUrl link(*url, QUrl::StrictMode);
    if (!link.isValid() || link.scheme() != QLatin1String("https") || link.host() != host ||
        !link.userInfo().isEmpty() || link.port() != -1 || link.hasFragment()) {
        return std::nullopt;
    }
    // The fully encoded path keeps escapes as "%", so "/bot%2Fx" fails the name check, as does
    // "/a/b". The query is never checked, so "?start=..." passes.
    const QString path = link.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/')) || !isBotUsername(path.mid(1))) {
        return std::nullopt;
    }
    return link;
}

} // namespace veltrune
