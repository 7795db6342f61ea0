#pragma once

#include "desktop-driver/ax/AccessibilityTrust.h"

#include <filesystem>

namespace veltrune::driver {

// The permission prompt, requested at most once per driver directory: an untrusted process
// without the marker "accessibility-prompted" writes the marker (empty, 0600) and then asks
// for the prompt. A marker that cannot be written is ignored.
namespace accessibilityPrompt {

inline constexpr const char* markerName = "accessibility-prompted";

void promptOnce(const std::filesystem::path& directory, AccessibilityTrust& trust);

} // namespace accessibilityPrompt

} // namespace veltrune::driver
