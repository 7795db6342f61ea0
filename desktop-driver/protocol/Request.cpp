#include "desktop-driver/protocol/Request.h"

#include "desktop-driver/protocol/DriverProtocol.h"
#include "desktop-driver/protocol/WireFormat.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

namespace veltrune::driver {

namespace {

// The bytes between the quotes of one JSON string in the line.
struct Span {
    std::size_t begin;
    std::size_t end;
};

// One pass over the line, before it is parsed: whether no array or object lies more than
// `limit` levels deep, and where the strings are whose contents run to `longString` bytes or
// more. Brackets inside strings do not count; text that is not JSON may give any answer, as
// the parser refuses it.
bool scan(std::string_view line, std::size_t limit, std::size_t longString, std::vector<Span>& longStrings) {
    std::size_t depth = 0;
    bool inString = false;
    std::size_t stringStart = 0;
    for (std::size_t index = 0; index < line.size(); ++index) {
        const char character = line[index];
        if (inString) {
            if (character == '\\') {
                ++index;
            } else if (character == '"') {
                inString = false;
                if (index - stringStart >= longString) {
                    longStrings.push_back({stringStart, index});
                }
            }
        } else if (character == '"') {
            inString = true;
            stringStart = index + 1;
        } else if (character == '[' || character == '{') {
            if (++depth > limit) {
                return false;
            }
        } else if ((character == ']' || character == '}') && depth > 0) {
            --depth;
        }
    }
    return true;
}

int hexValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return digit - '0';
    }
    if (digit >= 'a' && digit <= 'f') {
        return digit - 'a' + 10;
    }
    if (digit >= 'A' && digit <= 'F') {
        return digit - 'A' + 10;
    }
    return -1;
}

// The four hexadecimal digits at `at`, or -1.
long fourHex(std::string_view text, std::size_t at) {
    if (at + 4 > text.size()) {
        return -1;
    }
    long value = 0;
    for (std::size_t index = at; index < at + 4; ++index) {
        const int digit = hexValue(text[index]);
        if (digit < 0) {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

void appendUtf8(std::string& out, unsigned long codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The length of the well-formed UTF-8 sequence at `at` (RFC 3629), or 0.
std::size_t utf8Sequence(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t offset) {
        return at + offset < text.size() ? static_cast<unsigned char>(text[at + offset]) : 0x100U;
    };
    const auto in = [](unsigned value, unsigned low, unsigned high) { return value >= low && value <= high; };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    if (in(lead, 0xC2, 0xDF)) {
        return in(byte(1), 0x80, 0xBF) ? 2 : 0;
    }
    if (in(lead, 0xE0, 0xEF)) {
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80;
        const unsigned high = lead == 0xED ? 0x9F : 0xBF;
        return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) ? 3 : 0;
    }
    if (in(lead, 0xF0, 0xF4)) {
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80;
        const unsigned high = lead == 0xF4 ? 0x8F : 0xBF;
        return in(byte(1), low, high) && in(byte(2), 0x80, 0xBF) && in(byte(3), 0x80, 0xBF) ? 4 : 0;
    }
    return 0;
}

// The text of the contents of a JSON string (the bytes between its quotes) under the rules
// the parser applies: no control character, known escapes only, surrogates in pairs, UTF-8
// well formed. Absent when the contents break one. With `out` null it only checks.
bool decodeString(std::string_view raw, std::string* out) {
    if (out != nullptr) {
        out->clear();
        out->reserve(raw.size());  // the text is never longer than its escaped form
    }
    for (std::size_t index = 0; index < raw.size();) {
        const auto character = static_cast<unsigned char>(raw[index]);
        if (character < 0x20) {
            return false;
        }
        if (character != '\\') {
            const std::size_t length = utf8Sequence(raw, index);
            if (length == 0) {
                return false;
            }
            if (out != nullptr) {
                out->append(raw.substr(index, length));
            }
            index += length;
            continue;
        }
        if (index + 1 >= raw.size()) {
            return false;
        }
        const char escape = raw[index + 1];
        unsigned long codePoint = 0;
        switch (escape) {
        case '"':
        case '\\':
        case '/':
            codePoint = static_cast<unsigned char>(escape);
            break;
        case 'b':
            codePoint = '\b';
            break;
        case 'f':
            codePoint = '\f';
            break;
        case 'n':
            codePoint = '\n';
            break;
        case 'r':
            codePoint = '\r';
            break;
        case 't':
            codePoint = '\t';
            break;
        case 'u': {
            const long first = fourHex(raw, index + 2);
            if (first < 0 || (first >= 0xDC00 && first <= 0xDFFF)) {
                return false;
            }
            if (first >= 0xD800 && first <= 0xDBFF) {
                if (index + 12 > raw.size() || raw[index + 6] != '\\' || raw[index + 7] != 'u') {
                    return false;
                }
                const long second = fourHex(raw, index + 8);
                if (second < 0xDC00 || second > 0xDFFF) {
                    return false;
                }
                codePoint = 0x10000 + ((static_cast<unsigned long>(first) - 0xD800) << 10) +
                            (static_cast<unsigned long>(second) - 0xDC00);
                index += 6;
            } else {
                codePoint = static_cast<unsigned long>(first);
            }
            index += 4;
            break;
        }
        default:
            return false;
        }
        if (out != nullptr) {
            appendUtf8(*out, codePoint);
        }
        index += 2;
    }
    return true;
}

// The line as the parser reads it: the contents of its long strings are left out, so the
// parser sees each of them as the empty string and never copies it. The skips already passed
// are counted in `Skips`, shared by the copies the parser makes of its iterators.
struct Skips {
    const std::vector<Span>* spans;
    std::size_t passed = 0;
};

class SkippingIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    SkippingIterator() = default;
    SkippingIterator(std::string_view line, std::size_t position, Skips* skips)
        : m_line(line), m_position(position), m_skips(skips) {
        skip();
    }

    reference operator*() const { return m_line[m_position]; }
    SkippingIterator& operator++() {
        ++m_position;
        skip();
        return *this;
    }
    SkippingIterator operator++(int) {
        SkippingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const SkippingIterator& other) const { return m_position == other.m_position; }
    bool operator!=(const SkippingIterator& other) const { return m_position != other.m_position; }

private:
    void skip() {
        if (m_skips == nullptr) {
            return;
        }
        const std::vector<Span>& spans = *m_skips->spans;
        if (m_skips->passed < spans.size() && m_position == spans[m_skips->passed].begin) {
            m_position = spans[m_skips->passed].end;
            ++m_skips->passed;
        }
    }

    std::string_view m_line;
    std::size_t m_position = 0;
    Skips* m_skips = nullptr;
};

bool isProtocolVersion(const nlohmann::json& version) {
    if (version.is_number_unsigned()) {
        return version.get<std::uint64_t>() == static_cast<std::uint64_t>(driverProtocolVersion);
    }
    return version.is_number_integer() && version.get<std::int64_t>() == driverProtocolVersion;
}

// The streaming pass of Request::parse(): checks that the line is one JSON object and keeps
// the values of the top-level members "id", "v", "token", "passive" and "op". Nothing else
// is stored, so the memory it takes never grows with the number of values in the line. A
// member given twice takes its last value, as a parsed tree would.
class RequestMembers {
public:
    using json = nlohmann::json;

    RequestMembers(Request& request, std::string_view line, const Skips& skips)
        : m_request(request), m_line(line), m_skips(skips) {}

    bool null() { return scalar(json()); }
    bool boolean(bool value) { return scalar(json(value)); }
    bool number_integer(json::number_integer_t value) { return scalar(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(json(value)); }
    bool number_float(json::number_float_t value, const json::string_t&) { return scalar(json(value)); }
    bool binary(json::binary_t&) { return false; }  // never produced by the JSON parser
    bool string(json::string_t& value) {
        // A long string reaches this pass as the empty string: its text comes from the line,
        // checked here, and is kept only for the members this pass keeps.
        const bool skipped = m_skips.passed > m_skipsSeen;
        m_skipsSeen = m_skips.passed;
        if (skipped) {
            const Span span = (*m_skips.spans)[m_skips.passed - 1];
            const std::string_view raw = m_line.substr(span.begin, span.end - span.begin);
            const bool kept = m_depth == 1 && m_member != Member::other && m_member != Member::passive;
            json::string_t text;
            if (!decodeString(raw, kept ? &text : nullptr)) {
                return false;
            }
            if (m_depth == 1) {
                take(&text, json());
            }
            return m_depth > 0;
        }
        if (m_depth == 1) {
            take(&value, json());
        }
        return m_depth > 0;
    }

    bool start_object(std::size_t) { return open(); }
    bool start_array(std::size_t) { return m_depth > 0 && open(); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& parsedName) {
        // A long key reaches this pass as the empty string; its text comes from the line.
        json::string_t longName;
        const bool skipped = m_skips.passed > m_skipsSeen;
        if (skipped) {
            const Span span = (*m_skips.spans)[m_skips.passed - 1];
            m_skipsSeen = m_skips.passed;
            if (!decodeString(m_line.substr(span.begin, span.end - span.begin), m_depth == 1 ? &longName : nullptr)) {
                return false;
            }
        }
        const json::string_t& name = skipped ? longName : parsedName;
        if (m_depth == 1) {
            m_member = name == "id"        ? Member::id
                       : name == "v"       ? Member::version
                       : name == "token"   ? Member::token
                       : name == "passive" ? Member::passive
                       : name == "op"      ? Member::op
                                           : Member::other;
        }
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    enum class Member { other, id, version, token, passive, op };

    // A value that is not text; only the top level has to be an object.
    bool scalar(json value) {
        if (m_depth == 1) {
            take(nullptr, std::move(value));
        }
        return m_depth > 0;
    }

    bool open() {
        if (m_depth == 1) {
            take(nullptr, json());  // an array or an object: of no member's type
        }
        ++m_depth;
        return true;
    }

    bool close() {
        --m_depth;
        return true;
    }

    // The value of the current top-level member: `text` when it is a string, else `other`.
    void take(json::string_t* text, json other) {
        switch (m_member) {
        case Member::id:
            m_request.id = text != nullptr ? std::move(*text) : std::string();
            break;
        case Member::version:
            m_request.version = text != nullptr ? json(std::move(*text)) : std::move(other);
            break;
        case Member::token:
            m_request.token = text != nullptr ? std::optional<std::string>(std::move(*text)) : std::nullopt;
            break;
        case Member::passive:
            m_request.passive = other.is_boolean() && other.get<bool>();
            break;
        case Member::op:
            m_request.op = text != nullptr ? std::move(*text) : std::string();
            break;
        case Member::other:
            break;
        }
    }

    Request& m_request;
    std::string_view m_line;
    const Skips& m_skips;
    std::size_t m_skipsSeen = 0;
    std::size_t m_depth = 0;
    Member m_member = Member::other;
};

} // namespace

std::optional<Request> Request::parse(std::string_view line, std::size_t longStringBytes) {
    // The parser takes a zero byte for the end of its input and would accept whatever
    // follows it; a zero byte is never part of valid JSON text.
    std::vector<Span> longStrings;
    if (line.find('\0') != std::string_view::npos || !scan(line, maxNesting, std::max<std::size_t>(longStringBytes, 1), longStrings)) {
        return std::nullopt;
    }
    Request request;
    Skips skips{&longStrings};
    RequestMembers members(request, line, skips);
    if (!nlohmann::json::sax_parse(SkippingIterator(line, 0, &skips), SkippingIterator(line, line.size(), nullptr),
                                   &members)) {
        return std::nullopt;
    }
    // Every long string must have been read as a string.
    if (skips.passed != longStrings.size()) {
        return std::nullopt;
    }
    return request;
}

Arguments Request::arguments(std::string_view line) {
    // Every top-level member but "args" is dropped while parsing.
    const nlohmann::json::parser_callback_t onlyArgs = [](int depth, nlohmann::json::parse_event_t event,
                                                          nlohmann::json& parsed) {
        return event != nlohmann::json::parse_event_t::key || depth != 1 || parsed == "args";
    };
    nlohmann::json object = nlohmann::json::parse(line.begin(), line.end(), onlyArgs, false);
    if (!object.is_object()) {
        return Arguments();
    }
    const auto found = object.find("args");
    return found == object.end() ? Arguments() : Arguments(std::move(*found));
}

bool Request::isAuthorizedBy(std::string_view expectedToken) const {
    // Both checks always run, so the answer takes the same time whichever one fails.
    const bool versionMatches = isProtocolVersion(version);
    const bool tokenMatches = token.has_value() && wire::constantTimeEquals(*token, expectedToken);
    return versionMatches && tokenMatches;
}

} // namespace veltrune::driver
