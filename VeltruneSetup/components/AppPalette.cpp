/*
 * Builds the dark application palette from the theme's dark variants and keeps the application
 * palette matching UiEnv's colour scheme. AppPalette records the palette in force when it is
 * constructed as the desktop palette. It then applies the dark palette or that desktop palette,
 * once on construction and again on each colorSchemeChanged. When destroyed while a QApplication
 * is still running, it restores the desktop palette.
 */
#include "VeltruneSetup/components/AppPalette.h"

#include "VeltruneSetup/components/UiEnv.h"

#include <QApplication>

namespace veltrune {

namespace {

// `colour` laid over `under` at its own alpha: the palette takes opaque colours.
QColor over(const QColor& colour, const QColor& under) {
    // Blends each channel at the colour's own alpha; the result is always opaque. For example,
    // white at 0.85 over black gives 0.85 in each channel.
    const qreal a = colour.alphaF();
    return QColor::fromRgbF(colour.redF() * a + under.redF() * (1 - a), colour.greenF() * a + under.greenF() * (1 - a),
                            colour.blueF() * a + under.blueF() * (1 - a));
}

} // namespace

QPalette darkAppPalette() {
    const auto dark = [](const ThemeColor& token) { return token.resolve(ColorScheme::dark); };
    const QColor window = dark(AppTheme::background());
    const QColor surface = dark(AppTheme::surface());
    const QColor field = dark(AppTheme::fieldBackground());
    // Label and separator tokens carry alpha, so they are flattened onto the surface colour before
    // they go into the palette.
    const QColor text = over(dark(AppTheme::label()), surface);
    const QColor muted = dark(AppTheme::muted());
    const QColor dim = dark(AppTheme::dim());
    const QColor line = over(dark(AppTheme::separator()), surface);
    const QColor accent = dark(AppTheme::accent());

    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, field);
        palette.setColor(group, QPalette::AlternateBase, dark(AppTheme::backgroundSecondary()));
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::PlaceholderText, muted);
        palette.setColor(group, QPalette::Button, surface);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, surface);
        palette.setColor(group, QPalette::ToolTipText, text);
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, dark(AppTheme::accentText()));
        palette.setColor(group, QPalette::LinkVisited, dark(AppTheme::accentText()));
        // The bevel shades the style draws frames, scroll-bar grooves and handles with.
        palette.setColor(group, QPalette::Light, surface.lighter(150));
        palette.setColor(group, QPalette::Midlight, surface.lighter(125));
        palette.setColor(group, QPalette::Mid, line.lighter(130));
        palette.setColor(group, QPalette::Dark, window.darker(150));
        palette.setColor(group, QPalette::Shadow, Qt::black);
    }
    // After the shared loop, the disabled group is given dimmer texts.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dim);
    }
    // A disabled selection shows in the separator colour with muted text instead of the accent.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, line);
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, muted);
    // The inactive highlight is the accent at half strength over the field colour, still opaque,
    // so a selection in a window without focus reads quieter.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, over(QColor::fromRgbF(accent.redF(), accent.greenF(), accent.blueF(), 0.5), field));
    return palette;
}

AppPalette::AppPalette(UiEnv& env, QObject* parent)
    : QObject(parent), m_env(env), m_desktop(QApplication::palette()) {
    connect(&env, &UiEnv::colorSchemeChanged, this, [this] { apply(m_env.colorScheme()); });
    apply(env.colorScheme());
}

AppPalette::~AppPalette() {
    // Skipped when there is no QApplication, or while it is shutting down.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) && !QCoreApplication::closingDown()) {
        QApplication::setPalette(m_desktop);
    }
}

void AppPalette::apply(ColorScheme scheme) {
    const QPalette wanted = scheme == ColorScheme::dark ? darkAppPalette() : m_desktop;
    // Sets the palette only when it differs, avoiding a needless application-wide palette change.
    if (QApplication::palette() != wanted) {
        QApplication::setPalette(wanted);
    }
}

} // namespace veltrune
