#pragma once

#include <string>

namespace veltrune::driver {

// A fresh caller token: 32 bytes from the system's secure random source as 64 lower-case
// hexadecimal digits. Throws "startup" "No secure random source".
std::string makeSecureToken();

} // namespace veltrune::driver
