#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace veltrune {

// The tone of a status or a toast. The screens pick the colour; the logic only names the tone.
enum class VTRole { success, warning, danger, info, neutral };

// The role's text form: "success", "warning", "danger", "info" or "neutral".
QString rawValue(VTRole role);

// The role whose text form is exactly `raw` (case-sensitive); none for any other text.
std::optional<VTRole> roleFromRawValue(const QString& raw);

inline size_t qHash(VTRole role, size_t seed = 0) noexcept { return ::qHash(rawValue(role), seed); }

} // namespace veltrune
