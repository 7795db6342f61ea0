/*
 * Parses hexadecimal colour text and defines the app's colour tokens. colorFromHex trims
 * characters that are not letters, marks or digits from both ends and scans hexadecimal digits. It
 * keeps the result only when the trimmed text is exactly six graphemes long. ThemeColor holds a
 * light and a dark variant and, when resolved, picks one by UiEnv's current scheme. Each AppTheme
 * token is a function returning a static that is built on its first call.
 */
#include "VeltruneSetup/components/AppTheme.h"

#include "VeltruneSetup/components/UiEnv.h"

#include <QTextBoundaryFinder>

namespace veltrune {

namespace {

// Marks count as well, so a trailing combining mark is not trimmed off its base letter.
bool isAlphanumeric(char32_t c) {
    return QChar::isLetterOrNumber(c) || QChar::isMark(c);
}

// Counts user-perceived characters: a letter followed by a combining accent counts as one, not
// two.
qsizetype graphemeCount(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

// Trims every character that is not a letter, mark or digit from both ends, by code point.
QString trimmedToAlphanumerics(const QString& text) {
    // Converted to UCS-4 so that a surrogate pair is judged as one code point.
    const auto ucs4 = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = ucs4.size();
    while (begin < end && !isAlphanumeric(ucs4[begin])) ++begin;
    while (end > begin && !isAlphanumeric(ucs4[end - 1])) --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(ucs4.constData()) + begin, end - begin);
}

// Reads hexadecimal digits from the start (after an optional 0x), stopping at the first other
// character; 64 bits, wrapping as an unsigned scan would not matter here since only six-digit
// texts are used.
quint64 scanHex(const QString& text) {
    qsizetype i = 0;
    // "0x" is skipped only when a hex digit follows it; a bare "0x" scans the 0, stops at the x
    // and gives 0.
    if (text.size() >= 2 && text[0] == u'0' && (text[1] == u'x' || text[1] == u'X') &&
        text.size() > 2 && hexDigit(text[2]) >= 0) {
        i = 2;
    }
    quint64 value = 0;
    for (; i < text.size(); ++i) {
        const int digit = hexDigit(text[i]);
        if (digit < 0) break;
        // Each digit shifts the value by four bits: "3D6FE8" scans to 0x3D6FE8.
        value = (value << 4) | quint64(digit);
    }
    return value;
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

} // namespace

QColor colorFromHex(const QString& hex) {
    const QString trimmed = trimmedToAlphanumerics(hex);
    // The scan runs before the length check. "#12345G" trims to "12345G", which is six graphemes;
    // it scans to 0x12345 (stopping at G) and gives red 0x01, green 0x23, blue 0x45.
    const quint64 value = scanHex(trimmed);
    // Any length other than six graphemes gives opaque black, including "ABC" and the empty text.
    if (graphemeCount(trimmed) != 6) {
        return QColor::fromRgb(0, 0, 0);
    }
    // The top byte is red, the middle byte green and the low byte blue.
    return QColor::fromRgb(int((value >> 16) & 0xFF), int((value >> 8) & 0xFF), int(value & 0xFF));
}

ThemeColor ThemeColor::adaptive(QColor light, QColor dark) {
    return ThemeColor(light, dark);
}

ThemeColor ThemeColor::adaptive(const QString& lightHex, const QString& darkHex) {
    return ThemeColor(colorFromHex(lightHex), colorFromHex(darkHex));
}

QColor ThemeColor::resolved() const {
    return resolve(UiEnv::current().colorScheme());
}

QColor ThemeColor::resolved(qreal opacity) const {
    QColor color = resolved();
    // Scales the colour's existing alpha: the dark separator, with alpha 0.09, at opacity 0.5
    // comes out at 0.045.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

namespace AppTheme {

// Each use defines a function with its own static token, built on the first call and returned by
// reference afterwards.
#define VELTRUNE_TOKEN(name, ...)                       \
    const ThemeColor& name() {                          \
        static const ThemeColor token = __VA_ARGS__;    \
        return token;                                   \
    }

VELTRUNE_TOKEN(accent, ThemeColor(colorFromHex(QStringLiteral("3D6FE8"))))
VELTRUNE_TOKEN(accentDeep, ThemeColor(colorFromHex(QStringLiteral("2A56C7"))))
VELTRUNE_TOKEN(accentSoft, ThemeColor(colorFromHex(QStringLiteral("8BB0F5"))))
VELTRUNE_TOKEN(background, ThemeColor::adaptive(QStringLiteral("F0F3F8"), QStringLiteral("0A0E14")))
VELTRUNE_TOKEN(backgroundSecondary, ThemeColor::adaptive(QStringLiteral("E4EAF2"), QStringLiteral("121821")))
VELTRUNE_TOKEN(surface, ThemeColor::adaptive(QStringLiteral("FFFFFF"), QStringLiteral("151B24")))
VELTRUNE_TOKEN(fieldBackground, ThemeColor::adaptive(QStringLiteral("F4F6FA"), QStringLiteral("1A2330")))
VELTRUNE_TOKEN(separator, ThemeColor::adaptive(withAlpha(Qt::black, 0.07), withAlpha(Qt::white, 0.09)))
VELTRUNE_TOKEN(muted, ThemeColor::adaptive(QStringLiteral("586675"), QStringLiteral("9AA6B5")))
VELTRUNE_TOKEN(dim, ThemeColor::adaptive(QStringLiteral("606A77"), QStringLiteral("7D8A9A")))
VELTRUNE_TOKEN(toolRowBackground, ThemeColor::adaptive(withAlpha(Qt::black, 0.028), withAlpha(Qt::white, 0.045)))
VELTRUNE_TOKEN(accentText, ThemeColor::adaptive(QStringLiteral("2A56C7"), QStringLiteral("8BB0F5")))
VELTRUNE_TOKEN(statusSuccess, ThemeColor::adaptive(QStringLiteral("047152"), QStringLiteral("34D399")))
VELTRUNE_TOKEN(statusWarning, ThemeColor::adaptive(QStringLiteral("964508"), QStringLiteral("F0B44C")))
VELTRUNE_TOKEN(statusDanger, ThemeColor::adaptive(QStringLiteral("B91C1C"), QStringLiteral("F87A7A")))
VELTRUNE_TOKEN(statusInfo, ThemeColor::adaptive(QStringLiteral("2A56C7"), QStringLiteral("8BB0F5")))
VELTRUNE_TOKEN(statusNeutral, ThemeColor::adaptive(QStringLiteral("5B6470"), QStringLiteral("A7B0BC")))
VELTRUNE_TOKEN(label, ThemeColor::adaptive(withAlpha(Qt::black, 0.85), withAlpha(Qt::white, 0.85)))

#undef VELTRUNE_TOKEN

} // namespace AppTheme

} // namespace veltrune
