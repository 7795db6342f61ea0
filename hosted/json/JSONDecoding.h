#pragma once

#include "hosted/json/Utf8Text.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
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

// A whole number in the signed 64-bit range. parse() reads a number written with a fraction
// or an exponent as an integer when its written value is a whole number in that range
// (3.0, 1e3, 9007199254740993.0); any other such number has no integer value and fails here,
// never rounded to a neighbouring one.
template <>
struct Decoder<std::int64_t> {
    static std::int64_t decode(const Json& json, std::string_view what) {
        if (!json.is_number_integer()) {
            wrongType(what, "an integer");
        }
        if (json.is_number_unsigned() &&
            json.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            wrongType(what, "an integer in range");
        }
        return json.get<std::int64_t>();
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
        // Exactly the JSON string: a leading U+FEFF is part of the text.
        return utf8Text(json.get_ref<const std::string&>());
    }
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

} // namespace decoding
} // namespace veltrune
