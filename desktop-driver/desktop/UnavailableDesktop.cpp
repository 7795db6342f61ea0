/*
 * Implements every desktop operation by throwing DriverError::notTrusted(), so reading and acting
 * operations alike end with the same not-trusted failure and nothing reaches the app. Parameters
 * are left unnamed because none is read.
 */
#include "desktop-driver/desktop/UnavailableDesktop.h"

#include "desktop-driver/protocol/DriverError.h"

namespace veltrune::driver {

nlohmann::json UnavailableDesktop::state() { throw DriverError::notTrusted(); }
nlohmann::json UnavailableDesktop::statuses(const std::vector<std::string>&, const std::optional<std::string>&) {
    throw DriverError::notTrusted();
}
nlohmann::json UnavailableDesktop::sessions() { throw DriverError::notTrusted(); }
nlohmann::json UnavailableDesktop::readInteraction(const std::string&, const std::optional<std::string>&) {
    throw DriverError::notTrusted();
}
// The acting operations fail before their arguments are looked at, so even malformed arguments
// give not-trusted.
nlohmann::json UnavailableDesktop::submit(const Arguments&) { throw DriverError::notTrusted(); }
nlohmann::json UnavailableDesktop::stop(const Arguments&) { throw DriverError::notTrusted(); }
nlohmann::json UnavailableDesktop::answer(const Arguments&) { throw DriverError::notTrusted(); }
nlohmann::json UnavailableDesktop::rename(const Arguments&) { throw DriverError::notTrusted(); }
nlohmann::json UnavailableDesktop::archive(const Arguments&) { throw DriverError::notTrusted(); }

} // namespace veltrune::driver
