#pragma once

namespace veltrune::driver {

// Seconds since the user's last input event of any kind in the login session.
class IdleTimeSource {
public:
    virtual ~IdleTimeSource() = default;
    virtual double idleSeconds() const = 0;
};

} // namespace veltrune::driver
