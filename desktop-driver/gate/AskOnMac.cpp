#include "desktop-driver/gate/AskOnMac.h"

#include <QMetaObject>
#include <QObject>
#include <QSemaphore>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <utility>

namespace veltrune::driver {

// What one gate shares with the main thread. The banner is touched on the main thread only;
// the choice is written there by the completion and read by the gate after the signal.
struct AskOnMac::Exchange {
    QSemaphore signal;
    std::atomic<GateDecision> choice{GateDecision::autoApproved};
    std::unique_ptr<ApprovalBanner> banner;
};

AskOnMac::AskOnMac(std::shared_ptr<const IdleTimeSource> idleTime, ApprovalBanner::Factory makeBanner,
                   QObject* mainThread, Clock now)
    : m_idleTime(std::move(idleTime)), m_makeBanner(std::move(makeBanner)), m_mainThread(mainThread),
      m_now(std::move(now)) {}

GateDecision AskOnMac::gate(double idleThreshold, const std::string& message, const std::string& detail,
                            std::chrono::system_clock::time_point deadline, bool autoApprove) {
    if (m_idleTime->idleSeconds() >= idleThreshold) {
        return GateDecision::idle;
    }
    const GateDecision automatic = autoApprove ? GateDecision::autoApproved : GateDecision::autoRejected;

    // The banner needs the main thread, so waiting there would never end.
    const bool onMainThread = QThread::currentThread() == m_mainThread->thread();
    Q_ASSERT_X(!onMainThread, "AskOnMac::gate", "called on the main thread");
    if (onMainThread) {
        return automatic;
    }

    const std::lock_guard lock(m_lock);
    const std::chrono::duration<double, std::milli> left = deadline - m_now();
    if (left.count() <= 0) {
        return automatic;
    }

    auto exchange = std::make_shared<Exchange>();
    exchange->choice = automatic;
    {
        const std::lock_guard open(m_openLock);
        if (m_abandoned) {
            return automatic;
        }
        m_open = exchange;
    }
    ApprovalBanner::Request request{message, detail, deadline, autoApprove};
    QMetaObject::invokeMethod(
        m_mainThread,
        [exchange, request = std::move(request), makeBanner = m_makeBanner] {
            // The completion keeps the exchange alive however long a banner keeps it; the
            // cycle ends when the gate drops the banner.
            exchange->banner = makeBanner(request, [exchange](bool approved) {
                exchange->choice = approved ? GateDecision::approved : GateDecision::rejected;
                exchange->signal.release();
            });
            if (exchange->banner) {
                exchange->banner->show();
            }
        },
        Qt::QueuedConnection);

    const double waitMs = std::min(std::ceil(left.count()), double(std::numeric_limits<int>::max()));
    const bool chosen = exchange->signal.tryAcquire(1, static_cast<int>(waitMs));
    {
        const std::lock_guard open(m_openLock);
        m_open.reset();
        // The main thread is not there any more to close the banner.
        if (m_abandoned) {
            return chosen ? exchange->choice.load() : automatic;
        }
    }

    // A choice made from now on is dropped with the banner's completion.
    QMetaObject::invokeMethod(
        m_mainThread,
        [exchange] {
            if (exchange->banner) {
                exchange->banner->close();
                exchange->banner.reset();
            }
        },
        Qt::BlockingQueuedConnection);

    return chosen ? exchange->choice.load() : automatic;
}

void AskOnMac::abandon() {
    const std::lock_guard open(m_openLock);
    m_abandoned = true;
    if (m_open) {
        m_open->signal.release();
    }
}

} // namespace veltrune::driver
