/*
 * Stores header fields in a vector searched linearly with a case-insensitive name match; setting
 * an existing name overwrites it in place.
 */
#include "hosted/client/HTTPHeaders.h"

#include <algorithm>

namespace veltrune {

namespace {

// The predicate holds a reference to `name`, so it must be used only within the calling
// expression, as both callers do.
auto named(const QByteArray& name) {
    return [&name](const HTTPHeaders::Field& field) { return field.first.compare(name, Qt::CaseInsensitive) == 0; };
}

} // namespace

std::optional<QByteArray> HTTPHeaders::value(const QByteArray& name) const {
    const auto found = std::find_if(m_fields.begin(), m_fields.end(), named(name));
    return found == m_fields.end() ? std::nullopt : std::optional(found->second);
}

// Value comes first, name second; "content-type" and "Content-Type" name the same field, and the
// first spelling stored is kept.
void HTTPHeaders::setValue(const QByteArray& value, const QByteArray& name) {
    const auto found = std::find_if(m_fields.begin(), m_fields.end(), named(name));
    if (found == m_fields.end()) {
        m_fields.emplace_back(name, value);
    } else {
        found->second = value;
    }
}

} // namespace veltrune
