// Decodes arbitrary bytes as an answer, writes what was read with the canonical writer and
// decodes that again: the writer's text must always be JSON that reads back as the same tree.
// The same bytes, taken as UTF-16 code units, go into a text and a key, lone surrogates and
// all, and must come out as valid JSON too.
#include "hosted/json/JSONDecoding.h"
#include "hosted/json/JSONValue.h"

#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

using veltrune::JSONValue;
using veltrune::decoding::Json;

namespace {

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

JSONValue toValue(const Json& json) {
    switch (json.type()) {
    case Json::value_t::boolean:
        return JSONValue(json.get<bool>());
    case Json::value_t::number_integer:
        return JSONValue::integer(json.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        if (json.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
            return JSONValue::integer(json.get<std::int64_t>());
        }
        return JSONValue::number(json.get<double>());
    case Json::value_t::number_float:
        return JSONValue::number(json.get<double>());
    case Json::value_t::string:
        return JSONValue(veltrune::decoding::value<QString>(json));
    case Json::value_t::array: {
        JSONValue::Array elements;
        for (const Json& element : json) {
            elements.push_back(toValue(element));
        }
        return JSONValue(std::move(elements));
    }
    case Json::value_t::object: {
        JSONValue object = JSONValue::Object{};
        for (auto it = json.begin(); it != json.end(); ++it) {
            object.set(veltrune::utf8Text(it.key()), toValue(it.value()));
        }
        return object;
    }
    default:
        return JSONValue();
    }
}

// Equal trees, where an integer and a number count as equal when the integer reads as that
// double: the writer gives whole numbers of 1e15 or more in exponent form, whose shortest
// digits read back as an integer that is the double's nearest decimal, not its exact value.
bool same(const JSONValue& left, const JSONValue& right) {
    const auto* leftInteger = left.ifInteger();
    const auto* rightInteger = right.ifInteger();
    const auto* leftNumber = left.ifNumber();
    const auto* rightNumber = right.ifNumber();
    if (leftInteger && rightInteger) {
        return *leftInteger == *rightInteger;
    }
    if ((leftInteger || leftNumber) && (rightInteger || rightNumber)) {
        const double a = leftInteger ? static_cast<double>(*leftInteger) : *leftNumber;
        const double b = rightInteger ? static_cast<double>(*rightInteger) : *rightNumber;
        return a == b;
    }
    if (const auto* number = left.ifNumber(); number && !std::isfinite(*number)) {
        return right.isNull();
    }
    if (left.kind() != right.kind()) {
        return false;
    }
    if (const auto* elements = left.ifArray()) {
        const auto& others = *right.ifArray();
        if (elements->size() != others.size()) {
            return false;
        }
        for (std::size_t index = 0; index < elements->size(); ++index) {
            if (!same((*elements)[index], others[index])) {
                return false;
            }
        }
        return true;
    }
    if (const auto* members = left.ifObject()) {
        const auto& others = *right.ifObject();
        if (members->size() != others.size()) {
            return false;
        }
        for (auto it = members->begin(), other = others.begin(); it != members->end(); ++it, ++other) {
            if (it->first != other->first || !same(it->second, other->second)) {
                return false;
            }
        }
        return true;
    }
    return left == right;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const Json json = veltrune::decoding::parse(bytes);
        if (json.is_number()) {
            try {
                (void)veltrune::decoding::value<std::int64_t>(json);
            } catch (const veltrune::DecodingError&) {
            }
        }
        const JSONValue value = toValue(json);
        const JSONValue again = toValue(veltrune::decoding::parse(value.data()));
        check(same(value, again));
    } catch (const veltrune::DecodingError&) {
    }

    const QString units(reinterpret_cast<const QChar*>(data), static_cast<qsizetype>(size / 2));
    const JSONValue text(units);
    const JSONValue keyed = JSONValue().set(units, 1);
    const Json textBack = veltrune::decoding::parse(text.data());
    check(JSONValue(veltrune::decoding::value<QString>(textBack)) == text);
    check(veltrune::decoding::parse(keyed.data()).is_object());
    return 0;
}
