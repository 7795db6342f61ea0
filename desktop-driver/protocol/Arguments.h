#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace veltrune::driver {

// Read access to a request's "args" object, member by member. A member of another type
// than the accessor wants counts as missing; only requiredString() throws.
class Arguments {
public:
    Arguments() = default;
    // Anything but an object gives empty arguments.
    explicit Arguments(nlohmann::json object);

    const nlohmann::json& json() const { return m_object; }

    // A non-empty text, else absent.
    std::optional<std::string> string(const std::string& key) const;
    // string(), or "bad-request" "Missing <key>".
    std::string requiredString(const std::string& key) const;
    // The non-empty texts of a list, in order; other elements are skipped.
    std::vector<std::string> strings(const std::string& key) const;
    // Any JSON number, as a double.
    std::optional<double> doubleValue(const std::string& key) const;
    // A Boolean member; false for anything else.
    bool boolValue(const std::string& key) const;
    std::optional<nlohmann::json> object(const std::string& key) const;

private:
    const nlohmann::json* member(const std::string& key) const;

    nlohmann::json m_object = nlohmann::json::object();
};

} // namespace veltrune::driver
