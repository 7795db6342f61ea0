/*
 * Maps each status role to its theme token and derives a translucent tint from that token, with
 * the opacity chosen by colour scheme.
 */
#include "VeltruneSetup/components/VTRoleColors.h"

#include "VeltruneSetup/components/UiEnv.h"

namespace veltrune {

const ThemeColor& roleColor(VTRole role) {
    switch (role) {
    case VTRole::success: return AppTheme::statusSuccess();
    case VTRole::warning: return AppTheme::statusWarning();
    case VTRole::danger: return AppTheme::statusDanger();
    case VTRole::info: return AppTheme::statusInfo();
    case VTRole::neutral: return AppTheme::statusNeutral();
    }
    // Reached only for a value outside the named enum cases, which falls back to neutral.
    return AppTheme::statusNeutral();
}

QColor tint(VTRole role, ColorScheme scheme) {
    QColor color = roleColor(role).resolve(scheme);
    // For example, 0.16 in dark gives an alpha of about 41 out of 255.
    color.setAlphaF(scheme == ColorScheme::dark ? 0.16f : 0.12f);
    return color;
}

QColor tint(VTRole role) {
    return tint(role, UiEnv::current().colorScheme());
}

} // namespace veltrune
