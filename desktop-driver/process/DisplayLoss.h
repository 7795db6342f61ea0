#pragma once

#include <functional>

namespace veltrune::driver {

// What happens when the X server goes away under a driver that shows banners. Xlib ends the
// process from its I/O error handler and Qt calls exit(1) when its own connection breaks;
// either way the driver would leave its files behind and its open gates unanswered. Once
// armed, the first of the two runs `whenLost` instead, on the thread that found the display
// gone; `whenLost` ends the process and never returns.
namespace displayLoss {

// Call once, after the application's display connection exists (its handler is replaced).
void arm(std::function<void()> whenLost);

} // namespace displayLoss

} // namespace veltrune::driver
