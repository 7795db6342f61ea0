#pragma once

#include "VeltruneSetup/components/AppTheme.h"

#include <QDateTime>
#include <QWidget>

namespace veltrune {

class VTText;

// A one-line countdown to `until`, redrawn once a second while on screen: `prefix`, a blank and the
// time left, as a clock ("4:59") or in words ("59 s", "2 min", whole minutes rounded up); "Expired"
// once the deadline has passed. Warning colour under two minutes, muted otherwise. Spoken as the
// prefix and "less than a minute" or the minutes ("5 minutes"). It only changes its text at the
// deadline; it calls nothing.
class VTCountdown : public QWidget {
    Q_OBJECT
public:
    enum class Style { words, clock };

    VTCountdown(const QDateTime& until, Style style, const QString& prefix, QWidget* parent = nullptr);

    void setUntil(const QDateTime& until);

    // The texts and colour for a tick at `now`.
    QString visibleText(const QDateTime& now) const;
    QString spokenText(const QDateTime& now) const;
    const ThemeColor& color(const QDateTime& now) const;
    // The seconds left at `now`, rounded up (0 or less once passed).
    qint64 secondsLeft(const QDateTime& now) const;

    VTText* text() const { return m_text; }

private:
    void tick();
    QString value(qint64 seconds, const QDateTime& now) const;
    static QString spoken(qint64 seconds);

    QDateTime m_until;
    Style m_style;
    QString m_prefix;
    VTText* m_text;
    quint64 m_ticket = 0;
};

} // namespace veltrune
