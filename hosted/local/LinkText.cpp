/*
 * Implements the link text helpers. The category test has the same shape as the `allowed`
 * predicate, so it can be passed straight to the encoder. Encoding walks the text one scalar at a
 * time and escapes the UTF-8 bytes of each scalar that is not allowed. Decoding first gathers
 * escaped bytes and re-encoded plain text into one byte array, then decodes it all at once as
 * strict UTF-8. Neither direction keeps state between calls.
 */
#include "hosted/local/LinkText.h"

#include <QByteArray>
#include <QChar>
#include <QStringDecoder>

namespace veltrune::LinkText {

namespace {

// The value of one hex digit of either case, or -1 for any other character; the decoder treats -1
// as a malformed escape.
int hexValue(QChar character) {
    const char16_t code = character.unicode();
    if (code >= u'0' && code <= u'9') {
        return code - u'0';
    }
    if (code >= u'a' && code <= u'f') {
        return code - u'a' + 10;
    }
    if (code >= u'A' && code <= u'F') {
        return code - u'A' + 10;
    }
    return -1;
}

} // namespace

bool isLetterMarkOrNumber(char32_t scalar) {
    switch (QChar::category(scalar)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return false;
    }
}

std::optional<QString> percentEncoded(QStringView text, const std::function<bool(char32_t)>& allowed) {
    static const char hex[] = "0123456789ABCDEF";
    QString result;
    result.reserve(text.size());
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text[index];
        char32_t scalar = unit.unicode();
        qsizetype width = 1;
        // A high surrogate followed by a low one is a single scalar two units wide. For example,
        // U+1F600 arrives as D83D DE00 and is tested and encoded as a whole.
        if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(unit, text[index + 1]);
            width = 2;
        } else if (unit.isSurrogate()) {
            // Any other surrogate is unpaired and has no UTF-8 form, so the whole encoding fails.
            return std::nullopt;
        }
        const QStringView piece = text.mid(index, width);
        // Steps past the low surrogate of a pair; the loop's own increment then moves on from the
        // first unit.
        index += width - 1;
        if (allowed(scalar)) {
            result += piece;
            continue;
        }
        // Each UTF-8 byte becomes "%" and two upper-case hex digits: "é" is C3 A9, giving
        // "%C3%A9".
        for (const char byte : piece.toUtf8()) {
            const auto value = static_cast<unsigned char>(byte);
            result += QLatin1Char('%');
            result += QLatin1Char(hex[value >> 4]);
            result += QLatin1Char(hex[value & 0x0F]);
        }
    }
    return result;
}

std::optional<QString> percentDecoded(QStringView text) {
    // Text without any "%" needs no byte work and is returned unchanged.
    if (!text.contains(QLatin1Char('%'))) {
        return text.toString();
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    qsizetype plainStart = 0;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text[index] != QLatin1Char('%')) {
            continue;
        }
        // A "%" needs two characters after it. In "a%4" the "%" is at index 1, and 1 + 2 reaches
        // the size 3, so decoding fails.
        if (index + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[index + 1]);
        const int low = hexValue(text[index + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // The plain text since the last escape is re-encoded as UTF-8 so it joins the escaped
        // bytes in one buffer; the UTF-8 check below covers the mixture.
        bytes += text.mid(plainStart, index - plainStart).toUtf8();
        bytes += static_cast<char>(high * 16 + low);
        index += 2;
        plainStart = index + 1;
    }
    bytes += text.mid(plainStart).toUtf8();
    // The stateless decoder reports invalid sequences through hasError. With ConvertInitialBom, a
    // leading byte order mark is kept as a character instead of being skipped.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString decoded = decoder.decode(bytes);
    if (decoder.hasError()) {
        return std::nullopt;
    }
    return decoded;
}

} // namespace veltrune::LinkText
