/*
 * Pure functions that turn the store's values into the availability panel's content; content
 * gathers their results into one AvailabilityContent, which the panel applies.
 */
#include "VeltruneSetup/wizard/AvailabilityPresenter.h"

#include "VeltruneSetup/panels/KeepAwakeGate.h"

#include "hosted/status/VTStatus.h"
#include "hosted/store/SetupStore.h"

namespace veltrune::AvailabilityPresenter {

// Example: settings loaded but an empty supported-kinds list gives none, so neither the
// placeholder nor the section shows.
NotificationsPart notificationsPart(bool settingsLoaded, bool anyAvailabilityKindSupported) {
    if (!settingsLoaded) {
        return NotificationsPart::loading;
    }
    return anyAvailabilityKindSupported ? NotificationsPart::section : NotificationsPart::none;
}

QString keepAwakeStatus(const std::optional<KeepAwakeView>& view, bool needsConnectionFix,
                        const QDateTime& now) {
    // With a record, VTStatus words its state at now; without one, the text depends only on
    // whether a connection fix is needed.
    if (view) {
        return VTStatus::keepAwake(view->state, now).label();
    }
    if (needsConnectionFix) {
        return QStringLiteral("Available once this Mac is shared again.");
    }
    return QStringLiteral("Available once this Mac reports in.");
}

VTGate keepAwakeGate(const std::optional<KeepAwakeView>& view, const std::optional<MachineView>& machine,
                     const QString& notReportedInReason) {
    // A missing machine counts as not online; availability must equal "online" exactly.
    const bool online = machine && machine->availability == QStringLiteral("online");
    return veltrune::keepAwakeGate(view, online, notReportedInReason,
                                   QStringLiteral("This Mac has to be online."));
}

AvailabilityContent content(const SetupStore& store, const QDateTime& now) {
    // Read once so the section flag, the status and the gate all use the same record.
    const std::optional<KeepAwakeView> view = store.keepAwakeView();
    AvailabilityContent content;
    content.notifications = notificationsPart(store.notificationSettings().has_value(),
                                              !store.availabilityKindsSupported().empty());
    content.showsKeepAwakeSection = veltrune::showsKeepAwakeSection(view);
    content.keepAwakeStatus = keepAwakeStatus(view, store.needsConnectionFix(), now);
    content.keepAwakeGate = keepAwakeGate(view, store.machine(), store.notReportedInReason());
    return content;
}

} // namespace veltrune::AvailabilityPresenter
