// Reads arbitrary text as a path handed to the Telegram pass-through. A path it accepts is
// exactly the prefix, or the prefix followed by "/" and segments of ASCII letters, digits,
// "_" and "-"; the check and a plain pattern must agree on every input, both ways.
#include "hosted/store/TelegramRequest.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

bool plainSegment(const QString& segment) {
    if (segment.isEmpty()) {
        return false;
    }
    for (const QChar character : segment) {
        const char16_t unit = character.unicode();
        const bool allowed = (unit >= u'A' && unit <= u'Z') || (unit >= u'a' && unit <= u'z') ||
                             (unit >= u'0' && unit <= u'9') || unit == u'_' || unit == u'-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

void exercise(const QString& path) {
    using veltrune::TelegramRequest;
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("/v1/account/telegram(/[A-Za-z0-9_-]+)*")));
    const bool accepted = TelegramRequest::allowsPath(path);
    check(accepted == pattern.match(path).hasMatch());
    if (!accepted) {
        return;
    }
    const QString& prefix = TelegramRequest::pathPrefix;
    if (path == prefix) {
        return;
    }
    check(path.startsWith(prefix + QLatin1Char('/')));
    const QStringList segments = path.mid(prefix.size() + 1).split(QLatin1Char('/'));
    for (const QString& segment : segments) {
        check(plainSegment(segment));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const QString& prefix = veltrune::TelegramRequest::pathPrefix;
    // As UTF-8 and as raw UTF-16 units (lone surrogates included), alone and behind the
    // prefix, so that the interesting inputs are reached quickly.
    const QString utf8 = QString::fromUtf8(bytes, static_cast<qsizetype>(size));
    const QString utf16(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
    for (const QString& text : {utf8, utf16}) {
        exercise(text);
        exercise(prefix + text);
        (void)veltrune::TelegramRequest::allowsMethod(text);
    }
    return 0;
}
