#include "desktop-driver/keys/AccessXPacing.h"

namespace veltrune::driver {

std::optional<AccessXPacing::Clock::time_point> AccessXPacing::pressAllowedAt(std::uint8_t keycode) const {
    if (m_controls.bounceKeys.count() <= 0 || keycode != m_lastReleased || m_lastReleased == 0) {
        return Clock::time_point{};
    }
    if (!m_releasedAt) {
        return std::nullopt;
    }
    return *m_releasedAt + m_controls.bounceKeys + m_bounceMargin;
}

void AccessXPacing::released(std::uint8_t keycode, std::optional<Clock::time_point> at) {
    m_lastReleased = keycode;
    m_releasedAt = at;
}

void AccessXPacing::settled(Clock::time_point at) {
    if (!m_releasedAt) {
        m_releasedAt = at;
    }
}

} // namespace veltrune::driver
