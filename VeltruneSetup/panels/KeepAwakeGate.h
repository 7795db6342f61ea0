#pragma once

#include "VeltruneSetup/components/VTGate.h"

#include "hosted/records/KeepAwakeView.h"

#include <QString>

#include <optional>

namespace veltrune {

// Whether "Keep awake" may be asked for, the same on every screen that offers it, first match
// wins: no keep-awake record yet, blocked with `notReportedInReason` (the store's); keeping awake
// not supported, hidden; this Mac online, open; otherwise blocked with the screen's own
// `offlineReason`.
VTGate keepAwakeGate(const std::optional<KeepAwakeView>& view, bool online,
                     const QString& notReportedInReason, const QString& offlineReason);

// The keep-awake section shows until a record says keeping awake is not supported.
bool showsKeepAwakeSection(const std::optional<KeepAwakeView>& view);

} // namespace veltrune
