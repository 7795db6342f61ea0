#pragma once

#include "desktop-driver/ax/AxApp.h"

#include <cstdint>
#include <memory>

namespace veltrune::driver {

// The system's accessibility service as the driver enters it: the application element of
// a running process.
class AxSystem {
public:
    virtual ~AxSystem() = default;

    // The application element of the process with this id; never null (an element of a
    // process that has gone answers nothing).
    virtual std::shared_ptr<AxApp> application(std::int32_t pid) = 0;
};

} // namespace veltrune::driver
