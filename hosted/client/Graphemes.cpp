/*
 * Cuts text at grapheme boundaries with QTextBoundaryFinder and upper-cases the first cluster.
 */
#include "hosted/client/Graphemes.h"

#include <QTextBoundaryFinder>

namespace veltrune {

QString graphemePrefix(const QString& text, qsizetype count) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // A count of zero leaves end at 0 and returns an empty string.
    for (qsizetype taken = 0; taken < count; ++taken) {
        end = finder.toNextBoundary();
        if (end == -1) {
            return text;
        }
    }
    return text.left(end);
}

QString capitalizedFirst(const QString& text) {
    const QString first = graphemePrefix(text, 1);
    // The rest is taken from the original cluster's length, so an upper-case form that grows does
    // not shift it.
    return first.toUpper() + text.mid(first.size());
}

} // namespace veltrune
