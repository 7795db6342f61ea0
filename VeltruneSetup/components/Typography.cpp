/*
 * Builds fonts for the design's text styles by scaling the application font. A style's point size
 * divided by the 13-point body size gives a ratio, and that ratio multiplies the current
 * application font size. Fixed-size fonts skip the styles and set a pixel size directly.
 */
#include "VeltruneSetup/components/Typography.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGuiApplication>

namespace veltrune {

namespace {

// The platform's text styles in points, with the body style at 13 points; each style keeps
// its ratio to the body style here.
constexpr qreal bodyPoints = 13.0;

qreal stylePoints(TextStyle style) {
    switch (style) {
    case TextStyle::largeTitle: return 26;
    case TextStyle::title: return 22;
    case TextStyle::title2: return 17;
    case TextStyle::title3: return 15;
    case TextStyle::headline: return 13;
    case TextStyle::body: return 13;
    case TextStyle::callout: return 12;
    case TextStyle::subheadline: return 11;
    case TextStyle::footnote: return 10;
    case TextStyle::caption: return 10;
    case TextStyle::caption2: return 10;
    }
    // Reached only for a value outside the enum, which then scales to 1.
    return bodyPoints;
}

QFont::Weight qtWeight(FontWeight weight) {
    switch (weight) {
    case FontWeight::regular: return QFont::Normal;
    case FontWeight::medium: return QFont::Medium;
    case FontWeight::semibold: return QFont::DemiBold;
    case FontWeight::bold: return QFont::Bold;
    case FontWeight::heavy: return QFont::ExtraBold;
    case FontWeight::black: return QFont::Black;
    }
    return QFont::Normal;
}

qreal applicationPoints() {
    const QFont base = QGuiApplication::font();
    // A font set in pixels reports a point size of -1; QFontInfo then gives the size the font
    // resolves to.
    if (base.pointSizeF() > 0) {
        return base.pointSizeF();
    }
    return QFontInfo(base).pointSizeF();
}

} // namespace

// Example: largeTitle is 26 / 13 = 2, and caption is 10 / 13 ≈ 0.77.
qreal textStyleScale(TextStyle style) {
    return stylePoints(style) / bodyPoints;
}

QFont vtFont(const FontSpec& spec) {
    QFont font = spec.monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    // Example: with an 11-point application font, title (22 / 13) becomes about 18.6 points.
    font.setPointSizeF(applicationPoints() * textStyleScale(spec.style));
    FontWeight weight = spec.weight;
    // Headline has body's size and differs only by weight, so its regular weight means semibold.
    if (weight == FontWeight::regular && spec.style == TextStyle::headline) {
        weight = FontWeight::semibold;
    }
    font.setWeight(qtWeight(weight));
    return font;
}

QFont vtFont(TextStyle style, FontWeight weight) {
    return vtFont(FontSpec{style, weight, false, false});
}

QFont vtFixedFont(qreal pointSize, FontWeight weight, bool monospaced) {
    QFont font = monospaced ? QFontDatabase::systemFont(QFontDatabase::FixedFont) : QGuiApplication::font();
    // Layout sizes are in points, one point being one device-independent pixel.
    font.setPixelSize(qMax(1, qRound(pointSize)));
    font.setWeight(qtWeight(weight));
    return font;
}

qreal symbolPixelSize(const QFont& font) {
    const QFontMetricsF metrics(font);
    // Example: a cap height of 10 pixels gives a symbol of 13 pixels.
    return metrics.capHeight() * 1.3;
}

} // namespace veltrune
