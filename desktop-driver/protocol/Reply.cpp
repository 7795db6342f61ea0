#include "desktop-driver/protocol/Reply.h"

namespace veltrune::driver::reply {

nlohmann::json success(const std::string& id, nlohmann::json result) {
    return {{"id", id}, {"ok", true}, {"result", std::move(result)}};
}

nlohmann::json failure(const std::string& id, const DriverError& error) {
    return {{"id", id},
            {"ok", false},
            {"error", {{"code", error.code()}, {"message", error.message()}, {"sent", error.sent()}}}};
}

} // namespace veltrune::driver::reply
