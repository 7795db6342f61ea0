// The acting operations.
#include "desktop-driver/desktop/ClaudeDesktop.h"

#include "desktop-driver/protocol/DriverError.h"

namespace veltrune::driver {

nlohmann::json ClaudeDesktop::submit(const Arguments&) { throw DriverError::notTrusted(); }
nlohmann::json ClaudeDesktop::stop(const Arguments&) { throw DriverError::notTrusted(); }
nlohmann::json ClaudeDesktop::answer(const Arguments&) { throw DriverError::notTrusted(); }
nlohmann::json ClaudeDesktop::rename(const Arguments&) { throw DriverError::notTrusted(); }
nlohmann::json ClaudeDesktop::archive(const Arguments&) { throw DriverError::notTrusted(); }

} // namespace veltrune::driver
