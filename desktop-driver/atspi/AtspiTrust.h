#pragma once

#include "desktop-driver/ax/AccessibilityTrust.h"

#include <chrono>
#include <mutex>
#include <optional>

namespace veltrune::driver {

// Linux has no per-process accessibility permission: a process of the user may drive other
// apps as soon as the desktop's accessibility bus is running and its registry answers.
// Without the bus the driver is not trusted, as an untrusted process is on the original
// platform; there is no system prompt to show.
//
// The answer is kept for `answerLifetime`: every ping and every desktop operation asks, and
// a question to the registry costs a round trip over the bus.
class AtspiTrust final : public AccessibilityTrust {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds answerLifetime{1000};

    bool isTrusted() const override;
    void requestPrompt() override {}

private:
    mutable std::mutex m_lock;
    mutable std::optional<Clock::time_point> m_askedAt;
    mutable bool m_answer = false;
};

} // namespace veltrune::driver
