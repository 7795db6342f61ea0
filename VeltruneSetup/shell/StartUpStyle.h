#pragma once

#include <QProxyStyle>

namespace veltrune {

// The style Qt chose for the desktop, unchanged but for when one icon is loaded: the menu bar's
// overflow button (shown only when the menus don't fit the window) gets its icon from the style
// the first time the icon is drawn or measured, rather than while the menu bar is built. Loading
// it at once loads every image format plugin before the window's first frame.
class StartUpStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Wraps `base` (owned), the style Qt chose.
    explicit StartUpStyle(QStyle* base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                       const QWidget* widget = nullptr) const override;

    // Puts the app's style in place: the one Qt chose, wrapped. Once, right after the application
    // object is made, before any widget or palette.
    static void install();
};

} // namespace veltrune
