/*
 * Text helpers for comparing what apps show. Each converts UTF-8 to a QString, drops the five
 * invisible characters, treats Unicode whitespace as spaces, and counts or cuts by grapheme
 * clusters through QTextBoundaryFinder, so a letter with combining marks counts as one character.
 */
#include "desktop-driver/ax/AxText.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace veltrune::driver {

namespace {

// Tests one UTF-16 unit; each of the five invisible characters fits in a single unit.
bool isInvisibleUnit(QChar unit) { return isInvisibleCharacter(unit.unicode()); }

} // namespace

bool isInvisibleCharacter(char32_t character) {
    return character == 0x200B || character == 0x200C || character == 0x200D || character == 0xFEFF ||
           character == 0xFFFC;
}

std::string normalizedText(const std::string& text) {
    const QString source = QString::fromStdString(text);
    QString result;
    result.reserve(source.size());
    bool pendingSpace = false;
    for (const QChar unit : source) {
        if (isInvisibleUnit(unit)) {
            continue;
        }
        // Every Unicode whitespace character lies in the basic plane, so a surrogate is
        // never one.
        if (unit.isSpace()) {
            // A space is only made pending once text has been kept, so leading whitespace
            // vanishes. Trailing whitespace never lands because the flag is only flushed before a
            // kept unit, e.g. "  a \n b " gives "a b".
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) {
            result.append(QLatin1Char(' '));
            pendingSpace = false;
        }
        result.append(unit);
    }
    return result.toStdString();
}

bool isBlank(const std::optional<std::string>& text) {
    if (!text) {
        return true;
    }
    const QString source = QString::fromStdString(*text);
    for (const QChar unit : source) {
        if (!unit.isSpace() && !isInvisibleUnit(unit)) {
            return false;
        }
    }
    return true;
}

std::size_t characterCount(const std::string& text) {
    const QString source = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, source);
    std::size_t count = 0;
    // The finder starts at boundary 0 and yields -1 past the last one, so each positive boundary
    // ends one character; empty text gives 0.
    while (finder.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

std::string characterPrefix(const std::string& text, std::size_t count) {
    const QString source = QString::fromStdString(text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, source);
    qsizetype end = 0;
    for (std::size_t taken = 0; taken < count; ++taken) {
        const qsizetype next = finder.toNextBoundary();
        // Fewer than `count` characters: the whole text comes back unchanged.
        if (next < 0) {
            return text;
        }
        end = next;
    }
    return source.left(end).toStdString();
}

} // namespace veltrune::driver
