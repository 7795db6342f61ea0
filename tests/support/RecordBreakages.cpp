/*
 * Builds QtTest data rows of broken JSON documents and offers small helpers that edit JSON at a
 * pointer. addBreakages parses the sample once and hands each pointer to addBroken. addBroken
 * derives that pointer's rows: a removal, a null, and one row per value from wrongTypes. Each row
 * is a copy of the sample edited by removed or replaced, then dumped to text by addRow. without,
 * replacing and withMember use the same two editors on a parsed text or a document.
 */
#include "tests/support/RecordBreakages.h"

#include <QTest>

#include <stdexcept>
#include <utility>
#include <vector>

namespace veltrune::test {

namespace {

using Json = decoding::Json;

// Values of another JSON type than `value`, named for the row.
std::vector<std::pair<std::string, Json>> wrongTypes(const Json& value) {
    // Each sample type maps to a fixed list: an integer 7 yields the fraction 1.5, the text "7"
    // and true. Other types, such as null or a fraction, throw, so every pointer must name a
    // member whose sample value has one of these types.
    switch (value.type()) {
    case Json::value_t::string:
        return {{"number", 1}};
    case Json::value_t::boolean:
        return {{"number", 1}, {"text", "true"}};
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return {{"fraction", 1.5}, {"text", std::to_string(value.get<std::int64_t>())}, {"boolean", true}};
    case Json::value_t::array:
        return {{"object", Json::object()}};
    case Json::value_t::object:
        return {{"array", Json::array()}, {"text", "{}"}};
    default:
        throw std::logic_error("sample member of no checkable type");
    }
}

// The document is taken by value so the sample stays untouched. An array element is erased by the
// index in its last token, so "/scopes/0" drops the first element and shifts the rest. An absent
// object member makes erase return 0 and throws.
Json removed(Json document, const Json::json_pointer& pointer) {
    Json& parent = document.at(pointer.parent_pointer());
    if (parent.is_array()) {
        parent.erase(static_cast<std::size_t>(std::stoul(pointer.back())));
    } else if (parent.erase(pointer.back()) == 0) {
        throw std::invalid_argument("no member at " + pointer.to_string());
    }
    return document;
}

// A copy with one member overwritten; the member is looked up with at() rather than created.
Json replaced(Json document, const Json::json_pointer& pointer, const Json& value) {
    document.at(pointer) = value;
    return document;
}

// The name goes through "%s" so that a pointer holding a percent sign is not read as a format.
void addRow(const std::string& name, const Json& document) {
    QTest::addRow("%s", name.c_str()) << QByteArray::fromStdString(document.dump());
}

void addBroken(const Json& sample, const std::string& pointerText, bool required) {
    const Json::json_pointer pointer(pointerText);
    // Removing an array element would only shorten the array, so an element gets no "missing" row;
    // a required "/risk/signals" array gives "missing", "null" and "as object" rows.
    const bool element = sample.at(pointer.parent_pointer()).is_array();
    if (required && !element) {
        addRow(pointerText + " missing", removed(sample, pointer));
    }
    if (required) {
        addRow(pointerText + " null", replaced(sample, pointer, nullptr));
    }
    for (const auto& [name, value] : wrongTypes(sample.at(pointer))) {
        addRow(pointerText + " as " + name, replaced(sample, pointer, value));
    }
}

} // namespace

// The result is the re-dumped parse, so the sample's original spacing is not kept.
QByteArray without(const QByteArray& sample, const std::string& pointer) {
    return QByteArray::fromStdString(removed(decoding::parse(sample), Json::json_pointer(pointer)).dump());
}

QByteArray replacing(const QByteArray& sample, const std::string& pointer, const decoding::Json& value) {
    return QByteArray::fromStdString(
        replaced(decoding::parse(sample), Json::json_pointer(pointer), value).dump());
}

// The presence check comes first, so an absent member throws the same invalid_argument for a
// removal as for a replacement; replacement text "null" sets a JSON null rather than removing the
// member.
Json withMember(const Json& document, const QString& pointer, const QByteArray& replacement) {
    const Json::json_pointer path(pointer.toStdString());
    if (!document.contains(path)) {
        throw std::invalid_argument("no member at " + path.to_string());
    }
    return replacement.isEmpty() ? removed(document, path) : replaced(document, path, decoding::parse(replacement));
}

// Required pointers come first, so their rows precede the optional ones in the table.
void addBreakages(const QByteArray& sampleText, std::initializer_list<std::string> required,
                  std::initializer_list<std::string> optional) {
    const Json sample = decoding::parse(sampleText);
    for (const std::string& pointer : required) {
        addBroken(sample, pointer, true);
    }
    for (const std::string& pointer : optional) {
        addBroken(sample, pointer, false);
    }
}

// Required pointers go through the other overload with no optional list; the sample is then parsed
// again for the span of C strings.
void addBreakages(const QByteArray& sampleText, std::initializer_list<std::string> required,
                  std::span<const char* const> optional) {
    addBreakages(sampleText, required);
    const Json sample = decoding::parse(sampleText);
    for (const char* pointer : optional) {
        addBroken(sample, pointer, false);
    }
}

} // namespace veltrune::test
