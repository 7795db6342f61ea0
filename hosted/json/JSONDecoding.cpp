#include "hosted/json/JSONDecoding.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace veltrune::decoding {

namespace {

// The value of a number written with a fraction or an exponent ("3.0", "1e3", "-2.50e1"),
// when that value is a whole number in the signed 64-bit range; absent otherwise. Computed
// from the text itself, so a value that no double holds exactly (9007199254740993.0) keeps
// its own digits. The text is valid JSON number syntax.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::size_t at = 0;
    const bool negative = text[at] == '-';
    if (negative) {
        ++at;
    }
    std::string digits;  // integer and fraction digits, without the point
    long long scale = 0;  // the value is digits × 10^scale
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        digits += text[at];
    }
    if (at < text.size() && text[at] == '.') {
        for (++at; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
            digits += text[at];
            --scale;
        }
    }
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        const bool negativeExponent = at < text.size() && text[at] == '-';
        if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
            ++at;
        }
        // Saturates far beyond any length a text can have, so the sum below cannot overflow.
        constexpr long long exponentCap = 1'000'000'000'000'000;
        long long exponent = 0;
        for (; at < text.size(); ++at) {
            exponent = std::min(exponentCap, exponent * 10 + (text[at] - '0'));
        }
        scale += negativeExponent ? -exponent : exponent;
    }

    const std::size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        return 0;
    }
    digits.erase(0, first);
    // Trailing zeros of the fraction carry no value.
    while (scale < 0 && digits.back() == '0') {
        digits.pop_back();
        ++scale;
    }
    if (scale < 0 || static_cast<long long>(digits.size()) + scale > 19) {
        return std::nullopt;
    }
    digits.append(static_cast<std::size_t>(scale), '0');
    std::uint64_t magnitude = 0;  // at most 19 digits: no overflow
    for (const char digit : digits) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(digit - '0');
    }
    constexpr auto maximum = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (magnitude > maximum + (negative ? 1 : 0)) {
        return std::nullopt;
    }
    if (negative) {
        return magnitude == maximum + 1 ? std::numeric_limits<std::int64_t>::min()
                                        : -static_cast<std::int64_t>(magnitude);
    }
    return static_cast<std::int64_t>(magnitude);
}

// Builds the tree of an answer as nlohmann's own parser would, except that a number written
// with a fraction or an exponent whose value is a whole number in the 64-bit range becomes
// an integer (see wholeNumber). A key given twice keeps its last value.
class TreeBuilder {
public:
    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(Json::number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(Json::number_unsigned_t value) { return add(Json(value)); }
    bool number_float(Json::number_float_t value, const Json::string_t& text) {
        if (const auto whole = wholeNumber(text)) {
            return add(Json(*whole));
        }
        return add(Json(value));
    }
    bool string(Json::string_t& value) { return add(Json(std::move(value))); }
    bool binary(Json::binary_t&) { return false; }  // never produced by the JSON parser
    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(Json::string_t& name) {
        m_key = std::move(name);
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const Json::exception& error) {
        m_error = error.what();
        return false;
    }

    Json& root() { return m_root; }
    const std::string& error() const { return m_error; }

private:
    // Adds a value where the parser stands; returns it, for a container to be filled.
    Json* place(Json value) {
        if (m_open.empty()) {
            m_root = std::move(value);
            return &m_root;
        }
        Json& parent = *m_open.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        Json& member = parent[m_key];
        member = std::move(value);
        return &member;
    }
    bool add(Json value) {
        place(std::move(value));
        return true;
    }
    // The containers being filled are never moved while they are open: only the innermost
    // one grows.
    bool open(Json container) {
        m_open.push_back(place(std::move(container)));
        return true;
    }
    bool close() {
        m_open.pop_back();
        return true;
    }

    Json m_root;
    std::vector<Json*> m_open;
    std::string m_key;
    std::string m_error;
};

} // namespace

Json parse(const QByteArray& bytes) {
    // nlohmann's reader takes a zero byte for the end of the input and would accept whatever
    // follows it; JSON text never holds one.
    if (bytes.contains('\0')) {
        throw DecodingError("not JSON: a zero byte");
    }
    TreeBuilder builder;
    if (!Json::sax_parse(bytes.constBegin(), bytes.constEnd(), &builder)) {
        throw DecodingError("not JSON: " + builder.error());
    }
    return std::move(builder.root());
}

const Json& object(const Json& value, std::string_view what) {
    if (!value.is_object()) {
        wrongType(what, "an object");
    }
    return value;
}

void wrongType(std::string_view what, std::string_view expected) {
    throw DecodingError(std::string(what) + ": expected " + std::string(expected));
}

} // namespace veltrune::decoding
