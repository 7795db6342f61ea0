/*
 * Typed getters over a JSON object: each looks the key up once through member() and answers
 * absent, empty or false when the member is missing or of another type.
 */
#include "desktop-driver/protocol/Arguments.h"

#include "desktop-driver/protocol/DriverError.h"

#include <utility>

namespace veltrune::driver {

Arguments::Arguments(nlohmann::json object) {
    // Anything else leaves m_object as the empty object, so every lookup misses.
    if (object.is_object()) {
        m_object = std::move(object);
    }
}

const nlohmann::json* Arguments::member(const std::string& key) const {
    const auto found = m_object.find(key);
    // The pointer points into m_object and stays valid as long as this object is unchanged.
    return found == m_object.end() ? nullptr : &*found;
}

std::optional<std::string> Arguments::string(const std::string& key) const {
    const nlohmann::json* value = member(key);
    // An empty string is treated like a missing one.
    if (value == nullptr || !value->is_string() || value->get_ref<const std::string&>().empty()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

std::string Arguments::requiredString(const std::string& key) const {
    if (auto value = string(key)) {
        return std::move(*value);
    }
    throw DriverError::missing(key);
}

std::vector<std::string> Arguments::strings(const std::string& key) const {
    std::vector<std::string> out;
    const nlohmann::json* value = member(key);
    if (value == nullptr || !value->is_array()) {
        return out;
    }
    for (const auto& element : *value) {
        // E.g. ["a", "", 3, "b"] gives {"a", "b"}.
        if (element.is_string() && !element.get_ref<const std::string&>().empty()) {
            out.push_back(element.get<std::string>());
        }
    }
    return out;
}

std::optional<double> Arguments::doubleValue(const std::string& key) const {
    const nlohmann::json* value = member(key);
    // Integers and unsigned numbers count too, converted to double.
    if (value == nullptr || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

bool Arguments::boolValue(const std::string& key) const {
    const nlohmann::json* value = member(key);
    return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::optional<nlohmann::json> Arguments::object(const std::string& key) const {
    const nlohmann::json* value = member(key);
    if (value == nullptr || !value->is_object()) {
        return std::nullopt;
    }
    // Returns a copy of the nested object.
    return *value;
}

} // namespace veltrune::driver
