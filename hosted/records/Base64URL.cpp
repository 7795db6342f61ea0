/*
 * Converts between bytes and unpadded URL-safe Base64 text, using Qt's Base64 codec in both
 * directions.
 */
#include "hosted/records/Base64URL.h"

namespace veltrune {

QString Base64URL::encode(const QByteArray& bytes) {
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> Base64URL::decode(const QString& text) {
    QByteArray standard;
    standard.reserve(text.size() + 3);
    // Non-ASCII units are refused before the cast to char, which would fold them onto ASCII bytes;
    // '-' and '_' become '+' and '/'.
    for (const QChar character : text) {
        const char16_t unit = character.unicode();
        if (unit > 0x7f) {
            return std::nullopt;
        }
        standard.append(unit == u'-' ? '+' : unit == u'_' ? '/' : static_cast<char>(unit));
    }
    // Pads to a multiple of four: "abc" has remainder 3 and gets one '=', giving "abc=".
    if (const qsizetype remainder = standard.size() % 4; remainder != 0) {
        standard.append(4 - remainder, '=');
    }
    auto result = QByteArray::fromBase64Encoding(standard, QByteArray::AbortOnBase64DecodingErrors);
    if (!result) {
        return std::nullopt;
    }
    return std::move(result.decoded);
}

} // namespace veltrune
