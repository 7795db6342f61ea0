/*
 * Maps each VTRole to its text form and back. roleFromRawValue tries the five roles through
 * rawValue, so the two directions cannot disagree.
 */
#include "hosted/status/VTRole.h"

namespace veltrune {

QString rawValue(VTRole role) {
    switch (role) {
    case VTRole::success:
        return QStringLiteral("success");
    case VTRole::warning:
        return QStringLiteral("warning");
    case VTRole::danger:
        return QStringLiteral("danger");
    case VTRole::info:
        return QStringLiteral("info");
    case VTRole::neutral:
        // neutral falls through to the shared return after the switch, which also covers any value
        // outside the enumerators.
        break;
    }
    return QStringLiteral("neutral");
}

std::optional<VTRole> roleFromRawValue(const QString& raw) {
    for (const VTRole role : {VTRole::success, VTRole::warning, VTRole::danger, VTRole::info, VTRole::neutral}) {
        if (raw == rawValue(role)) {
            return role;
        }
    }
    return std::nullopt;
}

} // namespace veltrune
