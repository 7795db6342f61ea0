/*
 * Splits link text into scheme, authority, path, query and fragment by scanning for their
 * delimiters in order, each step starting where the previous one stopped; host and queryItems then
 * read the stored parts further without changing them.
 */
#include "hosted/local/URIParts.h"

#include "hosted/local/LinkText.h"

#include <QList>

namespace veltrune {

namespace {

bool isAsciiLetter(QChar character) {
    return (character >= QLatin1Char('a') && character <= QLatin1Char('z')) ||
           (character >= QLatin1Char('A') && character <= QLatin1Char('Z'));
}

bool isHexDigit(QChar character) {
    return (character >= QLatin1Char('0') && character <= QLatin1Char('9')) ||
           (character >= QLatin1Char('a') && character <= QLatin1Char('f')) ||
           (character >= QLatin1Char('A') && character <= QLatin1Char('F'));
}

bool isValidScheme(QStringView scheme) {
    if (scheme.isEmpty() || !isAsciiLetter(scheme.front())) {
        return false;
    }
    for (const QChar character : scheme) {
        const bool digit = character >= QLatin1Char('0') && character <= QLatin1Char('9');
        if (!isAsciiLetter(character) && !digit && character != QLatin1Char('+') && character != QLatin1Char('-') &&
            character != QLatin1Char('.')) {
            return false;
        }
    }
    return true;
}

// Whether every "%" starts an escape of two hex digits.
bool hasWellFormedEscapes(QStringView text) {
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] != QLatin1Char('%')) {
            continue;
        }
        // A "%" needs two characters after it: "%4" at the end or "%G1" anywhere makes the whole
        // text fail.
        if (index + 2 >= text.size() || !isHexDigit(text[index + 1]) || !isHexDigit(text[index + 2])) {
            return false;
        }
    }
    return true;
}

// The index of the first of `stops` at or after `from`, or the text's size.
qsizetype firstOf(QStringView text, qsizetype from, QStringView stops) {
    for (qsizetype index = from; index < text.size(); ++index) {
        if (stops.contains(text[index])) {
            return index;
        }
    }
    return text.size();
}

} // namespace

std::optional<URIParts> URIParts::split(QStringView text) {
    if (!hasWellFormedEscapes(text)) {
        return std::nullopt;
    }
    URIParts parts;
    qsizetype position = 0;
    // A scheme is what comes before the first ":" when no "/", "?" or "#" comes earlier.
    const qsizetype schemeEnd = firstOf(text, 0, u":/?#");
    // A leading ":" (schemeEnd 0) gives no scheme and stays in the path; in "a/b:c" the "/" comes
    // first, so there is no scheme either.
    if (schemeEnd < text.size() && text[schemeEnd] == QLatin1Char(':') && schemeEnd > 0) {
        const QStringView scheme = text.first(schemeEnd);
        if (!isValidScheme(scheme)) {
            return std::nullopt;
        }
        parts.scheme = scheme.toString();
        position = schemeEnd + 1;
    }
    if (text.sliced(position).startsWith(u"//")) {
        const qsizetype authorityEnd = firstOf(text, position + 2, u"/?#");
        parts.authority = text.sliced(position + 2, authorityEnd - position - 2).toString();
        position = authorityEnd;
    }
    const qsizetype pathEnd = firstOf(text, position, u"?#");
    parts.path = text.sliced(position, pathEnd - position).toString();
    position = pathEnd;
    if (position < text.size() && text[position] == QLatin1Char('?')) {
        const qsizetype queryEnd = firstOf(text, position + 1, u"#");
        parts.query = text.sliced(position + 1, queryEnd - position - 1).toString();
        position = queryEnd;
    }
    // The character at position can only be "#" here, since the path and query scans stop at
    // nothing else, so the fragment starts one past it.
    if (position < text.size()) {
        parts.fragment = text.sliced(position + 1).toString();
    }
    return parts;
}

std::optional<QString> URIParts::host() const {
    if (!authority) {
        // No authority gives an empty host, not none; none comes only from a failed decode.
        return QString();
    }
    QStringView host(*authority);
    // The last "@" ends the user information, so an "@" inside that information does not cut the
    // host short.
    const qsizetype at = host.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        host = host.sliced(at + 1);
    }
    // A bracketed host keeps its brackets and drops what follows "]", so "u@[::1]:80" gives
    // "[::1]"; without a "]" the port stays. Otherwise the first ":" starts the port, so
    // "Host:8080" gives "Host" with its case kept.
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close >= 0) {
            host = host.first(close + 1);
        }
    } else {
        const qsizetype colon = host.indexOf(QLatin1Char(':'));
        if (colon >= 0) {
            host = host.first(colon);
        }
    }
    return LinkText::percentDecoded(host);
}

std::vector<std::pair<QString, std::optional<QString>>> URIParts::queryItems() const {
    std::vector<std::pair<QString, std::optional<QString>>> items;
    if (!query) {
        return items;
    }
    // Empty items are kept: "a&&b=c" gives ("a", none), ("", none), ("b", "c"), and an empty query
    // gives one item with an empty name.
    for (const QStringView item : QStringView(*query).split(QLatin1Char('&'))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        if (equals < 0) {
            items.emplace_back(item.toString(), std::nullopt);
        } else {
            items.emplace_back(item.first(equals).toString(), item.sliced(equals + 1).toString());
        }
    }
    return items;
}

} // namespace veltrune
