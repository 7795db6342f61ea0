/*
 * Guards the Telegram pass-through with an exact method match and a path scanner that walks the
 * text after the prefix one character at a time.
 */
#include "hosted/store/TelegramRequest.h"

namespace veltrune {

namespace {

bool isSegmentCharacter(QChar character) {
    const char16_t unit = character.unicode();
    return (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') || (unit >= u'0' && unit <= u'9') ||
           unit == u'_' || unit == u'-';
}

} // namespace

bool TelegramRequest::allowsMethod(const QString& method) {
    return method == QLatin1String("GET") || method == QLatin1String("POST") || method == QLatin1String("DELETE");
}

bool TelegramRequest::allowsPath(const QString& path) {
    if (!path.startsWith(pathPrefix)) {
        return false;
    }
    // Every "/" must open a segment of at least one allowed character.
    bool segmentOpen = false;
    qsizetype segmentLength = 0;
    for (qsizetype i = pathPrefix.size(); i < path.size(); ++i) {
        const QChar character = path[i];
        if (character == QLatin1Char('/')) {
            // A "/" that follows another "/" with nothing between them, as in "//", is an empty
            // segment.
            if (segmentOpen && segmentLength == 0) {
                return false;
            }
            segmentOpen = true;
            segmentLength = 0;
        } else if (segmentOpen && isSegmentCharacter(character)) {
            ++segmentLength;
        } else {
            // Any other character, or a letter right after the prefix with no "/" (as in
            // "telegramX"), rejects the path.
            return false;
        }
    }
    // A trailing "/" leaves an empty segment open and fails, so "/v1/account/telegram/" is
    // refused; the bare prefix never opens a segment and passes.
    return !segmentOpen || segmentLength > 0;
}

} // namespace veltrune
