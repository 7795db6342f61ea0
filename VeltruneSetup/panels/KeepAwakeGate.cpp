/*
 * Derives the keep-awake control's gate and whether its section shows, both from the optional
 * keep-awake view.
 */
#include "VeltruneSetup/panels/KeepAwakeGate.h"

namespace veltrune {

VTGate keepAwakeGate(const std::optional<KeepAwakeView>& view, bool online,
                     const QString& notReportedInReason, const QString& offlineReason) {
    if (!view) {
        return VTGate::blocked(notReportedInReason);
    }
    if (!view->keepAwakeSupported) {
        return VTGate::hidden();
    }
    return online ? VTGate::open() : VTGate::blocked(offlineReason);
}

bool showsKeepAwakeSection(const std::optional<KeepAwakeView>& view) {
    // A missing view still shows the section; only an explicit unsupported record hides it.
    return !view || view->keepAwakeSupported;
}

} // namespace veltrune
