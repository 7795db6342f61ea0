#pragma once

#include "VeltruneSetup/components/AppTheme.h"

#include <QObject>
#include <QPalette>

namespace veltrune {

class UiEnv;

// What Qt draws itself (scroll bars, menus, message boxes, file dialogs, tooltips) in the app's
// appearance. The app's own components paint with the theme's tokens; everything else reads the
// application palette.

// The palette for the dark appearance, built from the theme's colours: window, base, text,
// buttons, highlight and links, with quieter disabled texts.
QPalette darkAppPalette();

// Keeps the application palette in step with `env`'s appearance: the dark palette while the
// appearance is dark, the palette the application had before (the desktop's own) while it is
// light. Puts that palette back when destroyed.
class AppPalette : public QObject {
    Q_OBJECT
public:
    explicit AppPalette(UiEnv& env, QObject* parent = nullptr);
    ~AppPalette() override;

    // The palette the application had when this began following the appearance.
    const QPalette& desktopPalette() const { return m_desktop; }

private:
    void apply(ColorScheme scheme);

    UiEnv& m_env;
    QPalette m_desktop;
};

} // namespace veltrune
