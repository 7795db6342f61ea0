#pragma once

#include "VeltruneSetup/components/AppTheme.h"

#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QUrl>

#include <functional>
#include <memory>

namespace veltrune {

// Runs work later on the main thread and tells the time. The app uses timers and the system
// clock; tests use a manual one they advance by hand, so no test waits in real time.
class UiScheduler {
public:
    virtual ~UiScheduler() = default;
    virtual QDateTime now() const = 0;
    // Runs `work` once, `seconds` from now, unless `context` is destroyed first or the returned
    // ticket is cancelled. Negative delays count as 0.
    virtual quint64 after(double seconds, QObject* context, std::function<void()> work) = 0;
    // Drops scheduled work; an unknown or spent ticket changes nothing.
    virtual void cancel(quint64 ticket) = 0;
};

// The clipboard, as the copy button uses it.
class UiClipboard {
public:
    virtual ~UiClipboard() = default;
    // Replaces the clipboard's content with `text`. A sensitive text is marked so that clipboard
    // managers do not keep it in their history.
    virtual void setText(const QString& text, bool sensitive) = 0;
    virtual QString text() const = 0;
    virtual void clear() = 0;
};

// Priorities of a spoken announcement.
namespace AnnouncementPriority {
inline constexpr int low = 10;
inline constexpr int medium = 50;
inline constexpr int high = 90;
} // namespace AnnouncementPriority

// The environment every component reads: the appearance, the reduce-motion setting, the
// scheduler and clock, announcements, links, the clipboard, the locale and the time zone. One
// instance is current at a time: the app installs the system's, tests install their own.
// Main thread only.
class UiEnv : public QObject {
    Q_OBJECT
public:
    using Announcer = std::function<void(const QString& text, int priority)>;
    using UrlOpener = std::function<void(const QUrl& url)>;

    UiEnv(std::shared_ptr<UiScheduler> scheduler, std::shared_ptr<UiClipboard> clipboard, QObject* parent = nullptr);
    ~UiEnv() override;

    // The environment in use; a default one (light, timers, the system clipboard) until one is
    // installed.
    static UiEnv& current();
    // Makes `env` the current one (nullptr goes back to the default). The caller keeps ownership.
    static void install(UiEnv* env);

    ColorScheme colorScheme() const { return m_scheme; }
    bool isDark() const { return m_scheme == ColorScheme::dark; }
    // Switches the appearance and repaints every window.
    void setColorScheme(ColorScheme scheme);

    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool on);

    // Whether transitions animate at all; tests turn them off so that every change lands at once.
    bool animationsEnabled() const { return m_animationsEnabled; }
    void setAnimationsEnabled(bool on) { m_animationsEnabled = on; }
    // The duration in milliseconds a transition of `seconds` takes here: 0 without animations.
    int animationMs(double seconds) const;

    UiScheduler& scheduler() const { return *m_scheduler; }
    UiClipboard& clipboard() const { return *m_clipboard; }

    // Asks the screen reader to speak `text`.
    void announce(const QString& text, int priority) const;
    void setAnnouncer(Announcer announcer) { m_announcer = std::move(announcer); }

    void openUrl(const QUrl& url) const;
    void setUrlOpener(UrlOpener opener) { m_opener = std::move(opener); }

    QLocale locale() const { return m_locale; }
    void setLocale(const QLocale& locale) { m_locale = locale; }
    QTimeZone timeZone() const { return m_timeZone; }
    void setTimeZone(const QTimeZone& zone) { m_timeZone = zone; }

Q_SIGNALS:
    void colorSchemeChanged();
    void reduceMotionChanged();

private:
    std::shared_ptr<UiScheduler> m_scheduler;
    std::shared_ptr<UiClipboard> m_clipboard;
    Announcer m_announcer;
    UrlOpener m_opener;
    ColorScheme m_scheme = ColorScheme::light;
    bool m_reduceMotion = false;
    bool m_animationsEnabled = true;
    QLocale m_locale;
    QTimeZone m_timeZone = QTimeZone::systemTimeZone();
};

} // namespace veltrune
