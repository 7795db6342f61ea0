/*
 * Builds the JSON trees the app sends and writes them as canonical text. Every constructor and
 * set() cleans texts and keys with wellFormed, so a stored tree holds no lone surrogate. write()
 * walks the tree recursively, using escape() for strings and keys and writeNumber() for doubles,
 * and both canonical() and data() start from it. Object keys come out in the map's own order, so
 * members added in any order give the same text.
 */
#include "hosted/json/JSONValue.h"

#include "hosted/json/Utf8Text.h"

#include <QStringView>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace veltrune {

namespace {

// Encodes one scalar as one to four UTF-8 bytes chosen by its range; for example U+00E9 gives 0xC3
// 0xA9. Callers pass only scalars up to U+10FFFF, never a surrogate.
void appendUtf8(char32_t scalar, std::string& out) {
    if (scalar < 0x80) {
        out.push_back(static_cast<char>(scalar));
    } else if (scalar < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (scalar >> 6)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else if (scalar < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (scalar >> 12)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (scalar >> 18)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((scalar >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (scalar & 0x3F)));
    }
}

void writeNumber(double value, std::string& out) {
    // NaN and the infinities have no JSON form, so they are written as null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    const bool integral = std::trunc(value) == value;
    if (integral && std::fabs(value) < 1e15) {
        // Integral and small enough to be exact: the plain integer text (so -0.0 gives 0).
        out += std::to_string(static_cast<long long>(value));
        return;
    }
    // The shortest text that reads back as exactly this double. An integral value of 1e15 or
    // more is never written as integer text, even where that would be shorter
    // (1000000000000002 is written 1.000000000000002e+15).
    char buffer[64];
    // to_chars with no format gives the shortest text that reads back exactly. The integral branch
    // forces scientific form, so 1e20 is written as 1e+20.
    const auto result = integral ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific)
                                 : std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

// `text` with every lone surrogate replaced by U+FFFD; a well-formed text is returned as it is.
QString wellFormed(QString text) {
    // A high surrogate is lone unless a low one follows it, and a low surrogate is lone unless a
    // high one comes before it. Both checks read `text`, which is never modified.
    const auto isLone = [&text](qsizetype index) {
        const QChar unit = text.at(index);
        if (unit.isHighSurrogate()) {
            return index + 1 == text.size() || !text.at(index + 1).isLowSurrogate();
        }
        return unit.isLowSurrogate() && (index == 0 || !text.at(index - 1).isHighSurrogate());
    };
    // Nothing is copied until the first lone unit is found. The inner loop starts there because
    // every earlier unit has already passed.
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text.at(index).isSurrogate() && isLone(index)) {
            // Decide every unit from the original before replacing any.
            QString replaced = text;
            for (qsizetype at = index; at < text.size(); ++at) {
                if (text.at(at).isSurrogate() && isLone(at)) {
                    replaced[at] = QChar::ReplacementCharacter;
                }
            }
            return replaced;
        }
    }
    return text;
}

} // namespace

// UTF-8 bytes go through utf8Text, which keeps a leading U+FEFF and turns invalid bytes into
// U+FFFD.
JSONValue::JSONValue(const char* text) : m_storage(utf8Text(text)) {}

JSONValue::JSONValue(const char16_t* text)
    : m_storage(wellFormed(QString(reinterpret_cast<const QChar*>(text),
                                   static_cast<qsizetype>(std::char_traits<char16_t>::length(text))))) {}

JSONValue::JSONValue(QString text) : m_storage(wellFormed(std::move(text))) {}

// The map is rebuilt rather than stored as given, because wellFormed may change a key, and that
// also changes where the key sorts.
JSONValue::JSONValue(Object members) {
    Object object;
    for (auto& [key, value] : members) {
        // Two keys that differ only in lone surrogates become one; the later one wins.
        object.insert_or_assign(wellFormed(key), std::move(value));
    }
    m_storage = std::move(object);
}

// A surrogate or a value above U+10FFFF is no Unicode scalar, so it becomes U+FFFD; for example,
// char32_t 0x110000 gives one replacement character.
QString JSONValue::characterText(char32_t scalar) {
    if (scalar > 0x10FFFF || QChar::isSurrogate(scalar)) {
        scalar = QChar::ReplacementCharacter;
    }
    return QString::fromUcs4(&scalar, 1);
}

// Sets the double directly, because the double constructor is deleted. NaN or infinity is kept
// here and only becomes null when written.
JSONValue JSONValue::number(double value) {
    JSONValue result;
    result.m_storage = value;
    return result;
}

// Keys are cleaned here and again by the Object constructor. Because insert_or_assign replaces, a
// repeated key keeps the last pair given.
JSONValue JSONValue::object(std::initializer_list<std::pair<QString, JSONValue>> members) {
    Object object;
    for (const auto& [key, value] : members) {
        object.insert_or_assign(wellFormed(key), value);
    }
    return JSONValue(std::move(object));
}

JSONValue JSONValue::optional(const std::optional<QString>& value) {
    return value ? JSONValue(*value) : JSONValue();
}

// A null value becomes an empty object first, so a tree can be started from JSONValue(). The key
// is cleaned like any other.
JSONValue& JSONValue::set(const QString& key, JSONValue value) {
    if (isNull()) {
        m_storage = Object{};
    }
    Q_ASSERT(kind() == Kind::Object);
    std::get<Object>(m_storage).insert_or_assign(wellFormed(key), std::move(value));
    return *this;
}

QString JSONValue::canonical() const {
    std::string out;
    write(out);
    return utf8Text(out);
}

QByteArray JSONValue::data() const {
    std::string out;
    write(out);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

// Compares the variants, so an integer and a number of equal value are unequal. Objects compare by
// their cleaned keys and their values.
bool operator==(const JSONValue& left, const JSONValue& right) { return left.m_storage == right.m_storage; }

void JSONValue::write(std::string& out) const {
    switch (kind()) {
    case Kind::Bool:
        out += *ifBool() ? "true" : "false";
        return;
    case Kind::Integer:
        out += std::to_string(*ifInteger());
        return;
    case Kind::Number:
        writeNumber(*ifNumber(), out);
        return;
    case Kind::String:
        escape(*ifString(), out);
        return;
    case Kind::Array: {
        out.push_back('[');
        bool first = true;
        for (const JSONValue& element : *ifArray()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            element.write(out);
        }
        out.push_back(']');
        return;
    }
    case Kind::Object: {
        // The map already holds its keys in ascending UTF-16 code-unit order.
        out.push_back('{');
        bool first = true;
        for (const auto& [key, value] : *ifObject()) {
            if (!first) {
                out.push_back(',');
            }
            first = false;
            escape(key, out);
            out.push_back(':');
            value.write(out);
        }
        out.push_back('}');
        return;
    }
    case Kind::Null:
        out += "null";
        return;
    }
}

// Walks the UTF-16 units and joins a high surrogate with the low one after it into one scalar
// before writing.
void JSONValue::escape(const QString& text, std::string& out) {
    out.push_back('"');
    const QStringView view(text);
    for (qsizetype i = 0; i < view.size(); ++i) {
        char32_t scalar = view[i].unicode();
        if (QChar::isHighSurrogate(scalar) && i + 1 < view.size() && view[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(view[i], view[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(scalar)) {
            // Texts never hold a lone surrogate (see the constructors); should one get in,
            // it is still written as valid UTF-8.
            scalar = 0xFFFD;
        }
        // Only the quote, the backslash and control characters below U+0020 are escaped; DEL and
        // all non-ASCII text are written as raw UTF-8.
        switch (scalar) {
        case 0x08: out += "\\b"; break;
        case 0x09: out += "\\t"; break;
        case 0x0A: out += "\\n"; break;
        case 0x0C: out += "\\f"; break;
        case 0x0D: out += "\\r"; break;
        case 0x22: out += "\\\""; break;
        case 0x5C: out += "\\\\"; break;
        default:
            if (scalar < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(scalar));
                out += buffer;
            } else {
                appendUtf8(scalar, out);
            }
        }
    }
    out.push_back('"');
}

} // namespace veltrune
