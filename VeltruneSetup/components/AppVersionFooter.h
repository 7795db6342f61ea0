#pragma once

#include <QString>

#include <optional>

namespace veltrune {

// The running app's version text, "1.4.2 (87)": the version, a space and the build in
// parentheses, as the app's bundle carries them (fixed when the app is built).
namespace AppVersionFooter {

// Computed once, on first use.
const QString& label();

// The label from a version and a build: a missing or empty version reads "dev", a missing or
// empty build "0".
QString labelFor(const std::optional<QString>& version, const std::optional<QString>& build);

} // namespace AppVersionFooter

} // namespace veltrune
