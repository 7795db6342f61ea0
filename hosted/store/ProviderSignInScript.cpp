/*
 * Builds the pieces of a terminal sign-in script from a provider label and a login command: a file
 * name, the texts its window shows, and the command split into words.
 */
#include "hosted/store/ProviderSignInScript.h"

#include "hosted/client/Graphemes.h"

#include <QChar>
#include <QStringList>

namespace veltrune::ProviderSignInScript {

namespace {

constexpr qsizetype shownNameLimit = 60;

// Letters and numbers in the Unicode sense; walks code points, so letters outside the basic
// plane count too.
template <typename Keep>
QString filtered(const QString& text, Keep keep) {
    QString kept;
    // Walks UCS-4 code points, so a letter outside the basic plane is tested whole rather than as
    // two surrogate halves.
    for (const char32_t point : text.toUcs4()) {
        if (keep(point)) {
            kept += QString::fromUcs4(&point, 1);
        }
    }
    return kept;
}

bool letterOrNumber(char32_t point) {
    return QChar::isLetterOrNumber(point);
}

} // namespace

QString slug(const QString& provider) {
    // For example, "Open AI-2" lowers to "open ai-2" and keeps "openai2"; a label of only symbols
    // gives "provider".
    const QString kept = filtered(provider.toLower(), letterOrNumber);
    return kept.isEmpty() ? QStringLiteral("provider") : kept;
}

QString shownName(const QString& provider) {
    const QString kept = filtered(provider, [](char32_t point) {
        return letterOrNumber(point) || point == U' ' || point == U'-' || point == U'.';
    });
    // Cut by graphemes rather than code units, so the limit never splits a combined character.
    return graphemePrefix(kept, shownNameLimit);
}

TerminalScript script(const QString& command, const QString& provider) {
    const QString name = shownName(provider);
    TerminalScript script;
    script.fileName = QStringLiteral("sign-in-") + slug(provider) + QStringLiteral(".command");
    script.title = QStringLiteral("Veltrune: sign in to ") + name + QStringLiteral(" on this Mac.");
    script.intro = QStringLiteral("Signing in to ") + name + QChar(0x2026);
    // Split on spaces with empty parts dropped: "tool  login" gives ["tool", "login"]; quotes get
    // no special treatment.
    script.command = command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    script.closing = QStringLiteral("You can close this window. Veltrune notices the sign-in within a minute.");
    return script;
}

} // namespace veltrune::ProviderSignInScript
