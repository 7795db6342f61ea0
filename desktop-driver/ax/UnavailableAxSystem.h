#pragma once

#include "desktop-driver/ax/AxSystem.h"

namespace veltrune::driver {

// No accessibility service to reach: every application element answers nothing.
class UnavailableAxSystem final : public AxSystem {
public:
    std::shared_ptr<AxApp> application(std::int32_t pid) override;
};

} // namespace veltrune::driver
