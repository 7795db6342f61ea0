#pragma once

#include "VeltruneSetup/components/UiEnv.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace veltrune::test {

// A scheduler whose clock moves only when the test advances it; due work runs in order of its
// due time (then of scheduling), each with the clock set to its own due time.
class ManualUiScheduler final : public UiScheduler {
public:
    explicit ManualUiScheduler(QDateTime start);

    QDateTime now() const override { return m_now; }
    quint64 after(double seconds, QObject* context, std::function<void()> work) override;
    void cancel(quint64 ticket) override;

    // Moves the clock forward by `seconds`, running everything that falls due on the way.
    void advance(double seconds);
    // Work still waiting (whose context is alive).
    int pendingCount() const;

private:
    struct Item {
        quint64 ticket;
        QDateTime due;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> work;
    };
    QDateTime m_now;
    quint64 m_next = 1;
    QList<Item> m_items;
};

// A clipboard that remembers what was put on it.
class RecordingClipboard final : public UiClipboard {
public:
    void setText(const QString& text, bool sensitive) override;
    QString text() const override { return m_text; }
    void clear() override;

    bool sensitive() const { return m_sensitive; }
    int writes() const { return m_writes; }
    int clears() const { return m_clears; }

private:
    QString m_text;
    bool m_sensitive = false;
    int m_writes = 0;
    int m_clears = 0;
};

struct Announcement {
    QString text;
    int priority;
    bool operator==(const Announcement&) const = default;
};

// The components' environment for a test: the manual scheduler (its clock starts at
// 2025-03-04 05:06:07 UTC), a recording clipboard, recorded announcements and opened links, the
// C locale, UTC, animations off. Installed while it lives.
class TestUiEnv {
public:
    explicit TestUiEnv(ColorScheme scheme = ColorScheme::light);
    ~TestUiEnv();

    UiEnv& env() { return *m_env; }
    ManualUiScheduler& scheduler() { return *m_scheduler; }
    RecordingClipboard& clipboard() { return *m_clipboard; }
    QList<Announcement>& announcements() { return m_announcements; }
    QList<QUrl>& openedUrls() { return m_opened; }

    void setScheme(ColorScheme scheme) { m_env->setColorScheme(scheme); }
    void advance(double seconds);

private:
    std::shared_ptr<ManualUiScheduler> m_scheduler;
    std::shared_ptr<RecordingClipboard> m_clipboard;
    std::unique_ptr<UiEnv> m_env;
    QList<Announcement> m_announcements;
    QList<QUrl> m_opened;
};

// A window that paints the background token behind one component, for probing and snapshots.
class Stage : public QWidget {
public:
    explicit Stage(QWidget* content, int margin = 16, QSize size = {});

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Writes `widget`'s picture to <build>/snapshots/<name>.png; returns the path.
QString saveSnapshot(QWidget* widget, const QString& name);

// The colour of one pixel of `widget`'s picture (device-independent coordinates).
QColor pixelAt(QWidget* widget, QPoint point);

// Whether two colours are equal within `tolerance` on each channel (alpha included).
bool nearColor(const QColor& a, const QColor& b, int tolerance = 3);

// WCAG 2 relative luminance of an opaque colour, and the contrast ratio of two (1 to 21).
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& a, const QColor& b);

} // namespace veltrune::test
