#pragma once

#include <QFont>

namespace veltrune {

// The design's text styles. Sizes are relative to the application font, which stands for the
// body style, so the user's font size scales every style alike.
enum class TextStyle { largeTitle, title, title2, title3, headline, body, callout, subheadline, footnote, caption, caption2 };

// Weights the components ask for; `regular` means the style's own weight.
enum class FontWeight { regular, medium, semibold, bold, heavy, black };

struct FontSpec {
    TextStyle style = TextStyle::body;
    FontWeight weight = FontWeight::regular;
    bool monospaced = false;
    bool rounded = false;
};

// The font of a text style, from the current application font.
QFont vtFont(TextStyle style, FontWeight weight = FontWeight::regular);
QFont vtFont(const FontSpec& spec);

// A font of a fixed size in points (one point = one device-independent pixel), for symbols and
// marks sized in points rather than by style.
QFont vtFixedFont(qreal pointSize, FontWeight weight = FontWeight::regular, bool monospaced = false);

// The size of a style relative to the body style (body = 1).
qreal textStyleScale(TextStyle style);

// The pixel size of a symbol drawn beside text of `font`: a little taller than its capitals.
qreal symbolPixelSize(const QFont& font);

} // namespace veltrune
