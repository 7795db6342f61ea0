#pragma once

#include "hosted/status/VTStatusValue.h"

#include <QWidget>

#include <array>

class QGraphicsOpacityEffect;

namespace veltrune {

class VTErrorSlot;
class SetupStore;
class VTButton;
class VTIconTile;
class VTRow;
class VTSpinner;
class VTStatusPill;
class VTText;

// "What your phone sees": this Mac's status as the phone sees it and the six readings it last
// reported (power, disk, temperature, CPU, memory, uptime), faded while stale or offline, with
// the reading's time and a button that asks this Mac for a fresh one.
class ThisMacHealthSection : public QWidget {
    Q_OBJECT
public:
    explicit ThisMacHealthSection(SetupStore& store, QWidget* parent = nullptr);

    void sync();

    static constexpr std::size_t telemetryRowCount = 6;

    VTText* asOfText() const { return m_asOf; }
    VTButton* refreshButton() const { return m_refresh; }
    VTRow* statusRow() const { return m_statusRow; }
    QWidget* telemetryGroup() const { return m_group; }
    // The group's opacity: 0.6 when dimmed, else 1.
    qreal telemetryOpacity() const;
    // The value text of telemetry row `index` (Power, Disk, Temperature, CPU, Memory, Uptime).
    VTText* valueText(std::size_t index) const { return m_rows[index].value; }

private:
    struct TelemetryRow {
        VTRow* row = nullptr;
        VTIconTile* icon = nullptr;
        VTText* value = nullptr;
    };
    void syncRow(TelemetryRow& row, const VTStatusValue& status);

    SetupStore& m_store;
    VTText* m_asOf;
    VTSpinner* m_spinner;
    VTButton* m_refresh;
    VTRow* m_statusRow;
    VTIconTile* m_statusIcon;
    VTStatusPill* m_statusPill;
    VTRow* m_noTelemetryRow;
    QWidget* m_group;
    QGraphicsOpacityEffect* m_groupOpacity;
    std::array<TelemetryRow, telemetryRowCount> m_rows{};
    VTErrorSlot* m_error;
};

} // namespace veltrune
