/*
 * Counts down to m_until. tick reads the scheduler's clock, then sets the visible text, the colour
 * and the spoken name. While visible it schedules itself a second later, cancelling any pending
 * ticket first so only one is ever pending. The lifecycle hooks tick on appearance and cancel the
 * ticket on disappearance; setUntil retimes at once.
 */
#include "VeltruneSetup/components/VTCountdown.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"

#include "hosted/format/VTTime.h"

#include <QHBoxLayout>

namespace veltrune {

namespace {

// Rounds up for positive values and toward zero otherwise. 1500 ms gives 2, 1 ms gives 1, and
// −1500 ms gives −1, so a deadline not yet reached never shows 0.
qint64 ceilDiv(qint64 a, qint64 b) {
    return a > 0 ? (a + b - 1) / b : a / b;
}

} // namespace

VTCountdown::VTCountdown(const QDateTime& until, Style style, const QString& prefix, QWidget* parent)
    : QWidget(parent), m_until(until), m_style(style), m_prefix(prefix), m_text(new VTText({}, TextStyle::callout)) {
    setObjectName(QStringLiteral("VTCountdown"));
    makeAccessibilityElement(this, QAccessible::StaticText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_text->setObjectName(QStringLiteral("countdownText"));
    m_text->setFontSpec(FontSpec{TextStyle::callout, FontWeight::medium, false, false});
    m_text->setWrap(false);
    layout->addWidget(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    new ViewLifecycle(
        this, [this] { tick(); },
        [this] {
            UiEnv::current().scheduler().cancel(m_ticket);
            m_ticket = 0;
        });
    tick();
}

void VTCountdown::setUntil(const QDateTime& until) {
    m_until = until;
    tick();
}

qint64 VTCountdown::secondsLeft(const QDateTime& now) const {
    return ceilDiv(now.msecsTo(m_until), 1000);
}

QString VTCountdown::value(qint64 seconds, const QDateTime& now) const {
    if (m_style == Style::clock) {
        // The clock style leaves formatting to VTTime::countdown with both times. The seconds are
        // used only by the word style.
        return VTTime::countdown(m_until, now);
    }
    if (seconds < 60) {
        return QString::number(seconds) + QStringLiteral(" s");
    }
    // Example: 61 s gives ceilDiv(61, 60) = 2, shown as "2 min", while 59 s stays "59 s".
    return QString::number(ceilDiv(seconds, 60)) + QStringLiteral(" min");
}

QString VTCountdown::spoken(qint64 seconds) {
    if (seconds < 60) {
        return QStringLiteral("less than a minute");
    }
    return QString::number(ceilDiv(seconds, 60)) + QStringLiteral(" minutes");
}

QString VTCountdown::visibleText(const QDateTime& now) const {
    const qint64 s = secondsLeft(now);
    // A deadline reached this very moment already counts as expired.
    if (s <= 0) return QStringLiteral("Expired");
    return m_prefix + QLatin1Char(' ') + value(s, now);
}

QString VTCountdown::spokenText(const QDateTime& now) const {
    const qint64 s = secondsLeft(now);
    if (s <= 0) return QStringLiteral("Expired");
    return m_prefix + QLatin1Char(' ') + spoken(s);
}

const ThemeColor& VTCountdown::color(const QDateTime& now) const {
    // Example: 119 s left uses the warning colour and 120 s uses muted. After expiry the warning
    // colour stays.
    return secondsLeft(now) < 120 ? AppTheme::statusWarning() : AppTheme::muted();
}

void VTCountdown::tick() {
    UiScheduler& scheduler = UiEnv::current().scheduler();
    const QDateTime now = scheduler.now();
    m_text->setText(visibleText(now));
    m_text->setColor(color(now));
    setAccessibleName(spokenText(now));
    // The size policy is Fixed, so a text of a new width, such as "10 s" to "9 s", must update the
    // geometry.
    updateGeometry();
    scheduler.cancel(m_ticket);
    m_ticket = 0;
    // Off screen no ticket stays pending; the appear hook calls tick again to restart.
    if (isVisible()) {
        m_ticket = scheduler.after(1.0, this, [this] {
            m_ticket = 0;
            tick();
        });
    }
}

} // namespace veltrune
