#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace veltrune::driver {

// When keys may go out so that the keyboard's AccessX controls let every press through, as
// the X server applies them to X Test keys as to the person's own:
// - Bounce Keys ignores a press of the key released last, until its delay has passed since
//   that release (only the key released last: any release starts the delay afresh);
// - Slow Keys passes a press on only once the key has been held down for its delay, and one
//   key at a time (a second press while one waits starts the wait afresh, for the new key);
// - Sticky Keys may turn itself off when a key is pressed while a modifier is held: Shift is
//   pressed and released before its key instead (it then holds for that key).
// Typing never changes these settings; it waits them out, slower but exact.
class AccessXPacing final {
public:
    using Clock = std::chrono::steady_clock;

    struct Controls {
        std::chrono::milliseconds bounceKeys{0};  // the Bounce Keys delay; zero while off
        std::chrono::milliseconds slowKeys{0};    // the Slow Keys delay; zero while off
        bool stickyKeys = false;
        bool operator==(const Controls&) const = default;
    };

    // `bounceMargin`: how long after the Bounce Keys delay a press of the key released last
    // goes out (see `margin`).
    explicit AccessXPacing(Controls controls, std::chrono::milliseconds bounceMargin = margin)
        : m_controls(controls), m_bounceMargin(bounceMargin) {}

    const Controls& controls() const { return m_controls; }
    // Whether keys must be paced at all.
    bool paced() const { return m_controls.bounceKeys.count() > 0 || m_controls.slowKeys.count() > 0; }
    // Whether each press must be held down until Slow Keys passes it on.
    bool holdsEachPress() const { return m_controls.slowKeys.count() > 0; }

    // When a press of `keycode` goes through at the earliest: Bounce Keys ignores it before.
    // Absent when that depends on a release whose time is not known yet (see `released`).
    std::optional<Clock::time_point> pressAllowedAt(std::uint8_t keycode) const;
    // Notes a release of `keycode`; `at` is a time the server had surely handled it by, absent
    // when not known yet (the release is still on its way).
    void released(std::uint8_t keycode, std::optional<Clock::time_point> at);
    // Gives the last release, still on its way, the time the server had surely handled it by.
    void settled(Clock::time_point at);

    // What is added to a delay: the server counts in whole milliseconds and its timers fire
    // a little late. The wait only makes a first try likely to go through: how late the server's
    // timer fires has no bound, so a press that Bounce Keys may ignore is confirmed as well.
    static constexpr std::chrono::milliseconds margin{15};

private:
    Controls m_controls;
    std::chrono::milliseconds m_bounceMargin;
    std::uint8_t m_lastReleased = 0;
    std::optional<Clock::time_point> m_releasedAt;
};

} // namespace veltrune::driver
