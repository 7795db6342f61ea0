#pragma once

#include <QString>

#include <optional>

namespace veltrune {

// One query parameter of a request: a name and an optional value. An absent value writes the
// name alone ("?name"); an empty one writes "name=".
struct URLQueryItem {
    QString name;
    std::optional<QString> value;

    bool operator==(const URLQueryItem&) const = default;
};

} // namespace veltrune
