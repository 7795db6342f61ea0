#include "desktop-driver/atspi/AtspiTrust.h"

#include "desktop-driver/atspi/AccessibilityBus.h"

namespace veltrune::driver {

bool AtspiTrust::isTrusted() const {
    const Clock::time_point now = Clock::now();
    {
        const std::lock_guard lock(m_lock);
        if (m_askedAt && now - *m_askedAt < answerLifetime) {
            return m_answer;
        }
    }
    const bool answer = AccessibilityBus::registryAnswers();
    const std::lock_guard lock(m_lock);
    m_askedAt = now;
    m_answer = answer;
    return answer;
}

} // namespace veltrune::driver
