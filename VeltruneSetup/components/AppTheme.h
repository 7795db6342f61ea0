#pragma once

#include <QColor>
#include <QString>

namespace veltrune {

// The colour scheme a view is drawn in.
enum class ColorScheme { light, dark };

// A colour from six hexadecimal digits (red, green, blue), opaque, in sRGB. Characters that are
// not letters, marks or digits are dropped from both ends ("#3D6FE8" reads as "3D6FE8"); the
// digits are then scanned as far as they go (an optional "0x" prefix is accepted). Any text that
// is not exactly six characters long after trimming gives opaque black; so do the empty text
// and the 3-, 4- and 8-digit forms. Never fails.
QColor colorFromHex(const QString& hex);

// A colour that follows the appearance: `light` under the light one, `dark` under the dark one.
// Resolved when drawn, so a window that switches appearance redraws in the other variant without
// the colour being made again.
class ThemeColor {
public:
    ThemeColor() = default;
    // The same colour under both appearances.
    explicit ThemeColor(QColor fixed) : m_light(fixed), m_dark(fixed) {}

    static ThemeColor adaptive(QColor light, QColor dark);
    static ThemeColor adaptive(const QString& lightHex, const QString& darkHex);

    QColor light() const { return m_light; }
    QColor dark() const { return m_dark; }
    QColor resolve(ColorScheme scheme) const { return scheme == ColorScheme::dark ? m_dark : m_light; }
    // The variant for the app's current appearance (UiEnv).
    QColor resolved() const;
    // The resolved colour at `opacity` times its own alpha.
    QColor resolved(qreal opacity) const;

    bool operator==(const ThemeColor&) const = default;

private:
    ThemeColor(QColor light, QColor dark) : m_light(light), m_dark(dark) {}

    QColor m_light{Qt::black};
    QColor m_dark{Qt::black};
};

// The app's colour tokens. Every screen draws with these; each is made once, on first use.
namespace AppTheme {
const ThemeColor& accent();
const ThemeColor& accentDeep();
const ThemeColor& accentSoft();
const ThemeColor& background();
const ThemeColor& backgroundSecondary();
const ThemeColor& surface();
const ThemeColor& fieldBackground();
const ThemeColor& separator();
const ThemeColor& muted();
const ThemeColor& dim();
const ThemeColor& toolRowBackground();
const ThemeColor& accentText();
const ThemeColor& statusSuccess();
const ThemeColor& statusWarning();
const ThemeColor& statusDanger();
const ThemeColor& statusInfo();
const ThemeColor& statusNeutral();

// The default colour of primary text (the system's label colour): near-black on light,
// near-white on dark.
const ThemeColor& label();
} // namespace AppTheme

} // namespace veltrune
