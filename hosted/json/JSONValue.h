#pragma once

#include <QByteArray>
#include <QString>

#include <type_traits>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace veltrune {

// A JSON tree for everything the app sends: request bodies, passkey results, step-up proofs
// and the standard input of agent commands. It is written by one canonical writer, so the
// same tree always gives the same text whatever order its members were added in. Answers
// are never read through it; each answer has its own record type.
class JSONValue {
public:
    enum class Kind { Bool, Integer, Number, String, Array, Object, Null };

    using Array = std::vector<JSONValue>;
    // Keys are kept in ascending order of their UTF-16 code units (QString's own order),
    // which is the order the canonical writer needs.
    using Object = std::map<QString, JSONValue>;

    // The character types: a literal of one of them is a text of one character, never a number.
    template <typename T>
    static constexpr bool isCharacter = std::is_same_v<T, char> || std::is_same_v<T, wchar_t> ||
                                        std::is_same_v<T, char8_t> || std::is_same_v<T, char16_t> ||
                                        std::is_same_v<T, char32_t>;

    // Texts hold Unicode scalars only: a lone surrogate (in a text or a key) is replaced by
    // U+FFFD as it enters the value, so that equality, key order and the written text agree.
    // Text literals keep a leading U+FEFF.

    // null
    JSONValue() = default;
    JSONValue(std::nullptr_t) {}
    JSONValue(bool value) : m_storage(value) {}
    template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !isCharacter<T>,
                                           int> = 0>
    JSONValue(T value) : m_storage(static_cast<std::int64_t>(value)) {}
    // One character: a UTF-8 code unit (char, char8_t) that is ASCII, a UTF-16 code unit that is
    // no surrogate, or a Unicode scalar (char32_t, wchar_t); anything else becomes U+FFFD.
    template <typename T, std::enable_if_t<isCharacter<T>, int> = 0>
    JSONValue(T character) : m_storage(characterText(scalarOf(character))) {}
    JSONValue(const char* text);
    JSONValue(const char16_t* text);
    JSONValue(QString text);
    JSONValue(QChar character) : m_storage(characterText(character.unicode())) {}
    JSONValue(Array elements) : m_storage(std::move(elements)) {}
    JSONValue(Object members);
    // There is no floating-point literal: a number is built with number().
    JSONValue(double) = delete;
    JSONValue(float) = delete;

    static JSONValue number(double value);
    static JSONValue integer(std::int64_t value) { return JSONValue(value); }
    static JSONValue string(QString value) { return JSONValue(std::move(value)); }
    static JSONValue null() { return {}; }
    static JSONValue array(std::initializer_list<JSONValue> elements) { return JSONValue(Array(elements)); }
    // A dictionary literal: a key given twice keeps the later value.
    static JSONValue object(std::initializer_list<std::pair<QString, JSONValue>> members);
    // An absent text is sent as JSON null rather than left out.
    static JSONValue optional(const std::optional<QString>& value);

    Kind kind() const { return static_cast<Kind>(m_storage.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // The payload when the value is of that case, else nullptr.
    const bool* ifBool() const { return std::get_if<bool>(&m_storage); }
    const std::int64_t* ifInteger() const { return std::get_if<std::int64_t>(&m_storage); }
    const double* ifNumber() const { return std::get_if<double>(&m_storage); }
    const QString* ifString() const { return std::get_if<QString>(&m_storage); }
    const Array* ifArray() const { return std::get_if<Array>(&m_storage); }
    const Object* ifObject() const { return std::get_if<Object>(&m_storage); }

    // Sets one member; turns a null value into an empty object first. Any other case is a
    // programming error: it asserts in a debug build and throws std::bad_variant_access in a
    // release build, leaving the value unchanged.
    JSONValue& set(const QString& key, JSONValue value);

    // The canonical JSON text and its UTF-8 bytes.
    QString canonical() const;
    QByteArray data() const;

    friend bool operator==(const JSONValue& left, const JSONValue& right);

private:
    template <typename T>
    static char32_t scalarOf(T character) {
        if constexpr (sizeof(T) == 1) {
            const auto unit = static_cast<unsigned char>(character);
            return unit < 0x80 ? unit : 0xFFFD;
        } else {
            return static_cast<char32_t>(static_cast<std::make_unsigned_t<T>>(character));
        }
    }
    static QString characterText(char32_t scalar);

    void write(std::string& out) const;
    static void escape(const QString& text, std::string& out);

    std::variant<bool, std::int64_t, double, QString, Array, Object, std::nullptr_t> m_storage{nullptr};
};

} // namespace veltrune
