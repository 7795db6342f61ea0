#pragma once

#include "VeltruneSetup/components/AppTheme.h"

#include "hosted/status/VTRole.h"

namespace veltrune {

// The status token a tone is drawn in: success `statusSuccess`, warning `statusWarning`, danger
// `statusDanger`, info `statusInfo`, neutral `statusNeutral`.
const ThemeColor& roleColor(VTRole role);

// The tone's faded colour behind its glyphs and labels: its status token at opacity 0.16 in the
// dark colour scheme and 0.12 in the light one. The opacity follows `scheme`; the token under it
// resolves for `scheme` as well.
QColor tint(VTRole role, ColorScheme scheme);
// The same for the current appearance.
QColor tint(VTRole role);

} // namespace veltrune
