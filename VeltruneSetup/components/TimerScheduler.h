#pragma once

#include "VeltruneSetup/components/UiEnv.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

namespace veltrune {

// The app's scheduler: single-shot timers on the main thread and the system clock.
class TimerScheduler final : public UiScheduler {
public:
    ~TimerScheduler() override;
    QDateTime now() const override;
    quint64 after(double seconds, QObject* context, std::function<void()> work) override;
    void cancel(quint64 ticket) override;

private:
    quint64 m_next = 1;
    QHash<quint64, QPointer<QTimer>> m_timers;
};

} // namespace veltrune
