#include "tools/vault/Request.h"

#include <nlohmann/json.hpp>

namespace veltrune::vault {

Request Request::decode(std::string_view json) {
    const auto object = nlohmann::json::parse(json);
    // at() rejects anything that is not an object; get() rejects anything that is not a string.
    Request request;
    request.action = object.at("action").get<std::string>();
    request.account = object.at("account").get<std::string>();
    if (const auto secret = object.find("secret"); secret != object.end() && !secret->is_null()) {
        request.secret = secret->get<std::string>();
    }
    return request;
}

} // namespace veltrune::vault
