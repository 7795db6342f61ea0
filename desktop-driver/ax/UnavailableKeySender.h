#pragma once

#include "desktop-driver/ax/KeySender.h"

namespace veltrune::driver {

// No way to post key events: presses go nowhere.
class UnavailableKeySender final : public KeySender {
public:
    void post(std::uint16_t, std::int32_t, std::uint64_t) override {}
};

} // namespace veltrune::driver
