#pragma once

#include "VeltruneSetup/components/VTGate.h"

#include "hosted/records/KeepAwakeView.h"
#include "hosted/records/MachineView.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace veltrune {

class SetupStore;

// What the staying-available step's panel shows, decided from the store's values.
namespace AvailabilityPresenter {

// The notifications part: the loading placeholder, nothing, or the section with the switch.
enum class NotificationsPart { loading, none, section };

// Not loaded yet: loading; loaded without any availability kind the account supports: none.
NotificationsPart notificationsPart(bool settingsLoaded, bool anyAvailabilityKindSupported);

// The keep-awake row's subtitle: the record's state in words (at `now`); without a record, what
// it waits for.
QString keepAwakeStatus(const std::optional<KeepAwakeView>& view, bool needsConnectionFix,
                        const QDateTime& now);

// The keep-awake button's gate, first match wins: no record yet, blocked with the store's
// not-reported-in reason; keep awake not supported, hidden; this Mac "online", open; otherwise
// blocked until it is.
VTGate keepAwakeGate(const std::optional<KeepAwakeView>& view, const std::optional<MachineView>& machine,
                     const QString& notReportedInReason);

// Everything the panel shows, from the store at `now`.
struct AvailabilityContent {
    NotificationsPart notifications = NotificationsPart::loading;
    bool showsKeepAwakeSection = true;
    QString keepAwakeStatus;
    VTGate keepAwakeGate = VTGate::open();
};
AvailabilityContent content(const SetupStore& store, const QDateTime& now);

} // namespace AvailabilityPresenter

} // namespace veltrune
