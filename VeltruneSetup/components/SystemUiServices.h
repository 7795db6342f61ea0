#pragma once

#include "VeltruneSetup/components/UiEnv.h"

#include <QPalette>
#include <QVariant>

#include <optional>

namespace veltrune {

// The system clipboard (QClipboard). Sensitive texts carry the "x-kde-passwordManagerHint"
// marker, which clipboard managers honour by keeping them out of their history.
class SystemClipboard final : public UiClipboard {
public:
    void setText(const QString& text, bool sensitive) override;
    QString text() const override;
    void clear() override;
};

// Asks the screen reader to speak `text` for the active window: an element of the alert role
// named with the text appears in the window (screen readers speak an alert as it shows) and
// leaves again `announcementSeconds` later, or when the next announcement comes. Without an
// active window nothing is spoken.
void postAnnouncement(const QString& text, int priority);
inline constexpr double announcementSeconds = 5.0;

// The colour scheme from the desktop portal's "org.freedesktop.appearance" "color-scheme"
// value (1 prefers dark, 2 prefers light); any other value, or none, falls back to the
// palette: a dark window colour means the dark scheme.
ColorScheme colorSchemeFrom(const std::optional<uint>& portalValue, const QPalette& palette);

// The app's environment: timers and the system clock, the system clipboard, announcements for
// the screen reader, the desktop's appearance and animation setting read from the desktop portal
// (and followed while the app runs, the application palette with it), the system locale and
// time zone. Installs it as current;
// the environment lives as long as `parent`.
UiEnv* installSystemUiEnv(QObject* parent);

} // namespace veltrune
