/*
 * Percent-encodes an identifier as a single request-path segment, after refusing the identifiers
 * that would still name another path.
 */
#include "hosted/client/PathSegment.h"

#include "hosted/json/JSONDecoding.h"

#include <QUrl>

namespace veltrune {

QString pathSegment(const QString& identifier) {
    if (identifier.isEmpty() || identifier == QLatin1String(".") || identifier == QLatin1String("..")) {
        throw DecodingError("identifier cannot be a path segment: \"" + identifier.toStdString() + "\"");
    }
    // Percent-encoded output is plain ASCII, so Latin-1 gives it back unchanged.
    return QString::fromLatin1(QUrl::toPercentEncoding(identifier));
}

} // namespace veltrune
