#include "hosted/json/JSONDecoding.h"

namespace veltrune::decoding {

Json parse(const QByteArray& bytes) {
    try {
        return Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& error) {
        throw DecodingError(std::string("not JSON: ") + error.what());
    }
}

const Json& object(const Json& value, std::string_view what) {
    if (!value.is_object()) {
        wrongType(what, "an object");
    }
    return value;
}

bool has(const Json& owner, std::string_view key) { return object(owner).contains(key); }

void wrongType(std::string_view what, std::string_view expected) {
    throw DecodingError(std::string(what) + ": expected " + std::string(expected));
}

} // namespace veltrune::decoding
