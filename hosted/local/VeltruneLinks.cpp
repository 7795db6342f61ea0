/*
 * Builds the app's fixed links once each on first use, writes the pairing link, and reads incoming
 * text into an Incoming: URIParts splits it, LinkText decodes host, path and query, and the place
 * and "token" item choose email verification, pairing or unknown; non-links may still be bare
 * tokens.
 */
#include "hosted/local/VeltruneLinks.h"

#include "hosted/client/Graphemes.h"
#include "hosted/local/LinkText.h"
#include "hosted/client/ProductSite.h"
#include "hosted/local/URIParts.h"

namespace veltrune::VeltruneLinks {

namespace {

// Takes the link by value, so the static link it is built from stays unchanged.
QUrl withFragment(QUrl url, const QString& fragment) {
    url.setFragment(fragment);
    return url;
}

// The characters a value of the pairing link keeps unencoded.
bool isPairingValueCharacter(char32_t scalar) {
    return LinkText::isLetterMarkOrNumber(scalar) || scalar == U'-' || scalar == U'.' || scalar == U'_' ||
           scalar == U'~';
}

// A confirmation token: 32 to 256 user-perceived characters, each scalar a letter, mark or
// number of any script, or one of "-", "_", "." and "~".
bool isToken(const QString& token) {
    // Fewer than 32 characters when the first 31 are all of it; more than 256 when the first
    // 256 are not.
    if (graphemePrefix(token, 31) == token || graphemePrefix(token, 256) != token) {
        return false;
    }
    for (qsizetype index = 0; index < token.size(); ++index) {
        const QChar unit = token[index];
        char32_t scalar = unit.unicode();
        // Code units are joined into scalars: a high surrogate followed by a low one reads as one
        // character, and a lone surrogate of either kind rejects the token.
        if (unit.isHighSurrogate() && index + 1 < token.size() && token[index + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(unit, token[index + 1]);
            ++index;
        } else if (unit.isSurrogate()) {
            return false;
        }
        if (!LinkText::isLetterMarkOrNumber(scalar) && scalar != U'-' && scalar != U'_' && scalar != U'.' &&
            scalar != U'~') {
            return false;
        }
    }
    return true;
}

// Used wherever the text is not a usable link: the whole trimmed text becomes an email
// verification only when isToken accepts it.
Incoming tokenOrUnknown(const QString& text) { return isToken(text) ? Incoming::verifyEmail(text) : Incoming::unknown(); }

} // namespace

QString scheme() { return QStringLiteral("veltrune"); }

const QUrl& apiOrigin() {
    // The value comes from a build-time definition; the static is built on the first call and the
    // same object is returned after.
    static const QUrl url(QStringLiteral(VELTRUNE_API_ORIGIN));
    return url;
}

const QUrl& webApp() {
    static const QUrl url(QStringLiteral(VELTRUNE_WEB_APP_ORIGIN));
    return url;
}

// The same page the "Veltrune service isn't installed" advice names.
const QUrl& download() {
    static const QUrl url = ProductSite::page(ProductSite::downloadPath());
    return url;
}

const QUrl& downloadIPhone() {
    static const QUrl url = withFragment(download(), QStringLiteral("iphone"));
    return url;
}

const QUrl& downloadAndroid() {
    static const QUrl url = withFragment(download(), QStringLiteral("android"));
    return url;
}

const QUrl& terms() {
    static const QUrl url = ProductSite::page(QStringLiteral("/terms"));
    return url;
}

const QUrl& privacy() {
    static const QUrl url = ProductSite::page(QStringLiteral("/privacy"));
    return url;
}

const QUrl& linuxInstall() {
    static const QUrl url = ProductSite::page(QStringLiteral("/docs/linux"));
    return url;
}

const QUrl& energySettings() {
    static const QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.Battery-Settings.extension"));
    return url;
}

QString pairing(const QString& claim, const QUrl& origin) {
    // Every character outside letters, marks, numbers and "-._~" is escaped, so the origin's ":"
    // and "/" are not read as separators of the pairing link; where percentEncoded yields none,
    // the text goes in unescaped.
    const QString originText = origin.toString(QUrl::FullyEncoded);
    const QString s = LinkText::percentEncoded(originText, isPairingValueCharacter).value_or(originText);
    const QString c = LinkText::percentEncoded(claim, isPairingValueCharacter).value_or(claim);
    return QStringLiteral("veltrune://pair?v=2&s=") + s + QStringLiteral("&c=") + c;
}

Incoming parse(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return Incoming::unknown();
    }
    const std::optional<URIParts> parts = URIParts::split(trimmed);
    if (!parts || !parts->scheme) {
        return tokenOrUnknown(trimmed);
    }
    // The scheme is compared case-insensitively; the host is read only for this app's scheme, and
    // for any other an empty host leaves place as the decoded path alone.
    const bool ownScheme = parts->scheme->toLower() == scheme();
    const std::optional<QString> path = LinkText::percentDecoded(parts->path);
    const std::optional<QString> host = ownScheme ? parts->host() : QString();
    if (!path || !host) {
        return tokenOrUnknown(trimmed);
    }
    const QString place = *host + *path;

    std::optional<QString> token;
    // Only the first item whose decoded name is "token" counts; if it has no "=", token stays none
    // and later items are not read.
    for (const auto& [name, value] : parts->queryItems()) {
        if (LinkText::percentDecoded(name) == QStringLiteral("token")) {
            if (value) {
                token = LinkText::percentDecoded(*value);
            }
            break;
        }
    }
    // Email verification is checked first and accepts any scheme; pairing needs this app's scheme
    // and a place starting with "pair", and its query is not read here.
    if (place.endsWith(QStringLiteral("verify-email")) && token && isToken(*token)) {
        return Incoming::verifyEmail(*token);
    }
    if (ownScheme && place.startsWith(QStringLiteral("pair"))) {
        return Incoming::pairing();
    }
    return Incoming::unknown();
}

QUrl providerInstall(const QString& providerId) {
    struct Entry {
        const char* providerId;
        const char* link;
    };
    static constexpr Entry entries[] = {
        {"claude", "https://docs.anthropic.com/en/docs/claude-code/setup"},
        {"claude-desktop", "https://claude.ai/download"},
        {"codex", "https://github.com/openai/codex"},
        {"cursor", "https://cursor.com/cli"},
        {"gemini", "https://github.com/google-gemini/gemini-cli"},
        {"opencode", "https://opencode.ai"},
    };
    // Known ids map to fixed links by exact, case-sensitive comparison; any other id points at the
    // providers page.
    for (const Entry& entry : entries) {
        if (providerId == QLatin1String(entry.providerId)) {
            return QUrl(QString::fromLatin1(entry.link));
        }
    }
    // Letters, marks and numbers stay as they are; QUrl writes those outside ASCII
    // percent-encoded when the link leaves the app, so it is always a valid link.
    const std::optional<QString> fragment = LinkText::percentEncoded(providerId, LinkText::isLetterMarkOrNumber);
    QUrl url = ProductSite::page(QStringLiteral("/docs/providers"));
    // An id that percentEncoded cannot encode yields none, and the fragment then falls back to
    // "providers".
    url.setFragment(fragment.value_or(QStringLiteral("providers")), QUrl::StrictMode);
    return url;
}

} // namespace veltrune::VeltruneLinks
