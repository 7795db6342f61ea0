#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

namespace veltrune::test {

// A copy of `document` with one member changed, for tables of broken answers. `pointer` is
// a JSON pointer ("/state/grant/reason"); an empty `replacement` removes the member,
// otherwise it is the JSON text put in its place ("null", "5", "[1]").
nlohmann::json withMember(const nlohmann::json& document, const QString& pointer, const QByteArray& replacement);

} // namespace veltrune::test
