/*
 * Implements UiScheduler with one single-shot QTimer per request, kept in a hash by ticket so that
 * cancel() can find it; tickets count up from 1.
 */
#include "VeltruneSetup/components/TimerScheduler.h"

#include <algorithm>
#include <cmath>

namespace veltrune {

TimerScheduler::~TimerScheduler() {
    // A timer already deleted with its context leaves a null QPointer, and deleting null does
    // nothing.
    for (const QPointer<QTimer>& timer : std::as_const(m_timers)) {
        delete timer.data();
    }
}

QDateTime TimerScheduler::now() const {
    return QDateTime::currentDateTimeUtc();
}

quint64 TimerScheduler::after(double seconds, QObject* context, std::function<void()> work) {
    const quint64 ticket = m_next++;
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // Clamped to 0–2e9 ms to fit an int interval; NaN or infinity becomes 0. Example: 0.25 s gives
    // 250 ms, and -3 s gives 0.
    const double ms = std::isfinite(seconds) ? std::clamp(seconds * 1000.0, 0.0, 2.0e9) : 0.0;
    timer->setInterval(int(std::lround(ms)));
    QObject::connect(timer, &QTimer::timeout, timer, [this, ticket, timer, work = std::move(work)]() {
        // The ticket is dropped before work runs, so cancelling it from inside work changes
        // nothing.
        m_timers.remove(ticket);
        timer->deleteLater();
        work();
    });
    m_timers.insert(ticket, timer);
    timer->start();
    return ticket;
}

void TimerScheduler::cancel(quint64 ticket) {
    if (QPointer<QTimer> timer = m_timers.take(ticket)) {
        timer->stop();
        timer->deleteLater();
    }
}

} // namespace veltrune
