#pragma once

#include <QByteArray>

#include <optional>
#include <utility>
#include <vector>

namespace veltrune {

// HTTP header fields in the order they were set. Names compare case-insensitively; one name
// holds one value.
class HTTPHeaders {
public:
    using Field = std::pair<QByteArray, QByteArray>;

    // The value of the field, absent when it is not set.
    std::optional<QByteArray> value(const QByteArray& name) const;
    // Sets the field, replacing a value it had (the field keeps its place).
    void setValue(const QByteArray& value, const QByteArray& name);

    const std::vector<Field>& fields() const { return m_fields; }

    bool operator==(const HTTPHeaders&) const = default;

private:
    std::vector<Field> m_fields;
};

} // namespace veltrune
