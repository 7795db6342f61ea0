#pragma once

#include "desktop-driver/gate/ApprovalBanner.h"
#include "desktop-driver/gate/BannerPanel.h"

#include <QRect>

#include <chrono>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace veltrune::driver {

// The small floating panel that asks the person at this computer whether a message from the
// phone may be sent: where the request comes from, the message and a detail, a countdown to
// the deadline with a draining bar, what happens at zero, and Reject and Approve. It reports
// the choice once through its completion; the deadline itself is kept by the gate, which
// closes the banner. Main thread only.
class ConfirmBanner final : public ApprovalBanner {
public:
    enum class Cue { shown, warning };

    // What the banner reads from outside: the time, and how it plays its two cues.
    struct Environment {
        std::function<std::chrono::system_clock::time_point()> now;
        std::function<void(Cue)> play;
    };

    static constexpr std::chrono::milliseconds tickInterval{250};
    // From this many seconds left the countdown and the border turn red.
    static constexpr double warningSeconds = 10.0;

    // Builds the whole banner, not yet visible, with the real clock and the system beep.
    ConfirmBanner(const Request& request, Completion completion);
    ConfirmBanner(const Request& request, Completion completion, Environment environment);
    ~ConfirmBanner() override;
    ConfirmBanner(const ConfirmBanner&) = delete;
    ConfirmBanner& operator=(const ConfirmBanner&) = delete;

    // Makes the banners of the driver.
    static Factory factory();

    // Places it at the top right of the screen under the pointer, slides it in, starts the
    // border pulse and the countdown.
    void show() override;
    void close() override;

    // Updates the countdown, the bar and the warning.
    void tick();
    void approveTapped();
    void rejectTapped();

    BannerPanel* panel() const { return m_panel.get(); }
    // Seconds from creation to the deadline, at least 1.
    double total() const { return m_total; }
    bool warned() const { return m_warned; }
    bool isTicking() const;
    // Where `show()` put the banner (after its slide-in).
    QRect shownFrame() const { return m_shownFrame; }

private:
    void choose(bool approved);

    std::unique_ptr<BannerPanel> m_panel;
    std::chrono::system_clock::time_point m_deadline;
    double m_total = 1.0;
    QLabel* m_countdown = nullptr;
    QProgressBar* m_progress = nullptr;
    QTimer* m_timer = nullptr;
    bool m_warned = false;
    Completion m_completion;
    Environment m_environment;
    QRect m_shownFrame;
};

} // namespace veltrune::driver
