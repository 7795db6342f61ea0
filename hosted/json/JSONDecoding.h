#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace veltrune {

// The one failure of decoding an answer: malformed JSON, a missing or null required member,
// or a value of the wrong type. The client reports it as an invalid response.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Strict decoding of answers. Required members must be present and non-null; optional ones
// are absent when missing or null; a present value of the wrong type always fails; integers
// reject fractions. Members a record does not model are ignored.
//
// A record type takes part by providing `static T decode(const nlohmann::json&)`.
namespace decoding {

using Json = nlohmann::json;

// Parses the bytes of an answer; anything that is not JSON throws DecodingError.
Json parse(const QByteArray& bytes);

// Throws unless the value is a JSON object.
const Json& object(const Json& value, std::string_view what = "value");

template <typename T>
struct Decoder;

template <typename T>
concept SelfDecoding = requires(const Json& json) {
    { T::decode(json) } -> std::same_as<T>;
};

template <typename T>
T value(const Json& json, std::string_view what = "value") {
    if (json.is_null()) {
        throw DecodingError(std::string(what) + ": null where a value is required");
    }
    if constexpr (SelfDecoding<T>) {
        object(json, what);
        return T::decode(json);
    } else {
        return Decoder<T>::decode(json, what);
    }
}

template <typename T>
T required(const Json& owner, std::string_view key) {
    object(owner);
    const auto found = owner.find(key);
    if (found == owner.end()) {
        throw DecodingError("missing required member \"" + std::string(key) + "\"");
    }
    return value<T>(*found, key);
}

template <typename T>
std::optional<T> optional(const Json& owner, std::string_view key) {
    object(owner);
    const auto found = owner.find(key);
    if (found == owner.end() || found->is_null()) {
        return std::nullopt;
    }
    return value<T>(*found, key);
}

// Whether the member is present at all (a null value counts as present).
bool has(const Json& owner, std::string_view key);

[[noreturn]] void wrongType(std::string_view what, std::string_view expected);

template <>
struct Decoder<bool> {
    static bool decode(const Json& json, std::string_view what) {
        if (!json.is_boolean()) {
            wrongType(what, "a boolean");
        }
        return json.get<bool>();
    }
};

template <>
struct Decoder<std::int64_t> {
    static std::int64_t decode(const Json& json, std::string_view what) {
        if (json.is_number_integer()) {
            if (json.is_number_unsigned() &&
                json.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                wrongType(what, "an integer in range");
            }
            return json.get<std::int64_t>();
        }
        if (json.is_number_float()) {
            // 3.0 is an integer written with a fraction part; 2.5 is not an integer.
            const double number = json.get<double>();
            if (std::isfinite(number) && std::trunc(number) == number && number >= -9.2233720368547758e18 &&
                number < 9.2233720368547758e18) {
                return static_cast<std::int64_t>(number);
            }
        }
        wrongType(what, "an integer");
    }
};

template <>
struct Decoder<int> {
    static int decode(const Json& json, std::string_view what) {
        const std::int64_t wide = Decoder<std::int64_t>::decode(json, what);
        if (wide < std::numeric_limits<int>::min() || wide > std::numeric_limits<int>::max()) {
            wrongType(what, "an integer in range");
        }
        return static_cast<int>(wide);
    }
};

template <>
struct Decoder<double> {
    static double decode(const Json& json, std::string_view what) {
        if (!json.is_number()) {
            wrongType(what, "a number");
        }
        return json.get<double>();
    }
};

template <>
struct Decoder<QString> {
    static QString decode(const Json& json, std::string_view what) {
        if (!json.is_string()) {
            wrongType(what, "a string");
        }
        const auto& text = json.get_ref<const std::string&>();
        return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    }
};

// The raw JSON of a member whose shape the record keeps untyped.
template <>
struct Decoder<Json> {
    static Json decode(const Json& json, std::string_view) { return json; }
};

template <typename T>
struct Decoder<std::vector<T>> {
    static std::vector<T> decode(const Json& json, std::string_view what) {
        if (!json.is_array()) {
            wrongType(what, "an array");
        }
        std::vector<T> result;
        result.reserve(json.size());
        for (const Json& element : json) {
            result.push_back(value<T>(element, what));
        }
        return result;
    }
};

template <typename T>
struct Decoder<std::map<QString, T>> {
    static std::map<QString, T> decode(const Json& json, std::string_view what) {
        object(json, what);
        std::map<QString, T> result;
        for (auto it = json.begin(); it != json.end(); ++it) {
            result.emplace(QString::fromStdString(it.key()), value<T>(it.value(), it.key()));
        }
        return result;
    }
};

} // namespace decoding
} // namespace veltrune
