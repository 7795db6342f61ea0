#pragma once

#include "desktop-driver/ax/AxSystem.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace veltrune::driver {

// The accessibility registry of the desktop: the application element of a process is the
// registry's application whose process id it is.
class AtspiSystem final : public AxSystem {
public:
    std::shared_ptr<AxApp> application(std::int32_t pid) override;

    // The process ids of the registry's applications, in the registry's order; empty when
    // the registry cannot be read.
    static std::vector<std::int32_t> applicationPids();
};

} // namespace veltrune::driver
