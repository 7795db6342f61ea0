#pragma once

#include "desktop-driver/ax/AccessibilityTrust.h"

#include <chrono>
#include <functional>
#include <memory>

namespace veltrune::driver {

// Linux has no per-process accessibility permission: a process of the user may drive other
// apps as soon as the desktop's accessibility bus is running and its registry answers.
// Without the bus the driver is not trusted, as an untrusted process is on the original
// platform; there is no system prompt to show.
//
// A question to the registry costs a round trip over the bus, and a registry that hangs
// holds it for the bus's whole time-out. So nobody waits for it: isTrusted() answers the last
// known value at once, and when that is older than `answerLifetime` it starts one refresh on
// a thread of its own (never more than one at a time). Only the very first answer of the
// process is waited for, as there is no earlier one.
class AtspiTrust final : public AccessibilityTrust {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds answerLifetime{1000};
    // Asks whether the registry answers; the bus's own check by default.
    using Question = std::function<bool()>;

    explicit AtspiTrust(Question question = {});
    ~AtspiTrust() override;
    AtspiTrust(const AtspiTrust&) = delete;
    AtspiTrust& operator=(const AtspiTrust&) = delete;

    bool isTrusted() const override;
    void requestPrompt() override {}

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
};

} // namespace veltrune::driver
