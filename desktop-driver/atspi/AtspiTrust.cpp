#include "desktop-driver/atspi/AtspiTrust.h"

#include "desktop-driver/atspi/AccessibilityBus.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace veltrune::driver {

// Kept alive by the refresh thread as well, so that a refresh that outlives the trust
// object (one that waits on a hung registry) still has somewhere to put its answer.
struct AtspiTrust::Shared {
    Question question;
    std::mutex lock;
    std::condition_variable answered;
    std::optional<bool> answer;
    Clock::time_point askedAt;
    bool refreshing = false;
};

AtspiTrust::AtspiTrust(Question question) : m_shared(std::make_shared<Shared>()) {
    m_shared->question = question ? std::move(question) : Question(&AccessibilityBus::registryAnswers);
}

AtspiTrust::~AtspiTrust() = default;

bool AtspiTrust::isTrusted() const {
    const std::shared_ptr<Shared> shared = m_shared;
    std::unique_lock lock(shared->lock);
    const Clock::time_point now = Clock::now();
    if (!shared->refreshing && (!shared->answer || now - shared->askedAt >= answerLifetime)) {
        shared->refreshing = true;
        shared->askedAt = now;
        std::thread([shared] {
            const bool answer = shared->question();
            const std::lock_guard done(shared->lock);
            shared->answer = answer;
            shared->askedAt = Clock::now();
            shared->refreshing = false;
            shared->answered.notify_all();
        }).detach();
    }
    // Only the first question of the process has no earlier answer to give.
    shared->answered.wait(lock, [&] { return shared->answer.has_value(); });
    return *shared->answer;
}

} // namespace veltrune::driver
