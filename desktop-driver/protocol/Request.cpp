#include "desktop-driver/protocol/Request.h"

#include "desktop-driver/protocol/DriverProtocol.h"
#include "desktop-driver/protocol/WireFormat.h"

#include <utility>

namespace veltrune::driver {

namespace {

// Whether no array or object in `line` lies more than `limit` levels deep. Brackets inside
// strings do not count; text that is not JSON may give either answer, as the parser refuses it.
bool nestsAtMost(std::string_view line, std::size_t limit) {
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t index = 0; index < line.size(); ++index) {
        const char character = line[index];
        if (inString) {
            if (character == '\\') {
                ++index;
            } else if (character == '"') {
                inString = false;
            }
        } else if (character == '"') {
            inString = true;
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

    explicit RequestMembers(Request& request) : m_request(request) {}

    bool null() { return scalar(json()); }
    bool boolean(bool value) { return scalar(json(value)); }
    bool number_integer(json::number_integer_t value) { return scalar(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(json(value)); }
    bool number_float(json::number_float_t value, const json::string_t&) { return scalar(json(value)); }
    bool binary(json::binary_t&) { return false; }  // never produced by the JSON parser
    bool string(json::string_t& value) {
        if (m_depth == 1) {
            take(&value, json());
        }
        return m_depth > 0;
    }

    bool start_object(std::size_t) { return open(); }
    bool start_array(std::size_t) { return m_depth > 0 && open(); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(json::string_t& name) {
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
    std::size_t m_depth = 0;
    Member m_member = Member::other;
};

} // namespace

std::optional<Request> Request::parse(std::string_view line) {
    // The parser takes a zero byte for the end of its input and would accept whatever
    // follows it; a zero byte is never part of valid JSON text.
    if (line.find('\0') != std::string_view::npos || !nestsAtMost(line, maxNesting)) {
        return std::nullopt;
    }
    Request request;
    RequestMembers members(request);
    if (!nlohmann::json::sax_parse(line.begin(), line.end(), &members)) {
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
