/*
 * Builds the "Keep awake" section: one row whose trailing stack holds a spinner and three buttons,
 * each wrapped in a `GateBox`, plus an error slot. `sync` runs on each store change. It derives
 * the status from the keep-awake view and the current time, sets the row's title, subtitle and
 * icon role, and applies the gate before choosing which controls show. "Keep awake…" and "Extend"
 * only emit `sheetRequested`, while "Stop" launches `stopKeepAwake` directly. `FocusKeeper` leads
 * move focus to the right button when the controls swap after an action.
 */
#include "VeltruneSetup/dashboard/ThisMacKeepAwakeSection.h"

#include "VeltruneSetup/components/FocusKeeper.h"
#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/ThisMacPresenter.h"

#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace veltrune {

ThisMacKeepAwakeSection::ThisMacKeepAwakeSection(SetupStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* section = new VTSection(QStringLiteral("Keep awake"));
    section->setObjectName(QStringLiteral("keepAwakeSection"));
    layout->addWidget(section);

    QHBoxLayout* box = nullptr;
    // `controlStack` returns the container and sets `box` to its layout, which receives the
    // controls below.
    QWidget* trailing = controlStack(8, &box);
    m_spinner = smallSpinner(QStringLiteral("keepAwakeSpinner"));
    m_extendButton = new VTButton(QStringLiteral("Extend"));
    m_extendButton->setObjectName(QStringLiteral("extendKeepAwakeButton"));
    m_stopButton = new VTButton(QStringLiteral("Stop"));
    m_stopButton->setObjectName(QStringLiteral("stopKeepAwakeButton"));
    m_keepAwakeButton = new VTButton(QStringLiteral("Keep awake…"));
    m_keepAwakeButton->setObjectName(QStringLiteral("keepAwakeButton"));
    // Each gate starts open; `sync` replaces it with the real gate.
    m_extendGate = vtGate(m_extendButton, VTGate::open());
    m_stopGate = vtGate(m_stopButton, VTGate::open());
    m_keepAwakeGate = vtGate(m_keepAwakeButton, VTGate::open());
    box->addWidget(m_spinner, 0, Qt::AlignVCenter);
    box->addWidget(m_extendGate, 0, Qt::AlignVCenter);
    box->addWidget(m_stopGate, 0, Qt::AlignVCenter);
    box->addWidget(m_keepAwakeGate, 0, Qt::AlignVCenter);

    m_icon = new VTIconTile(QStringLiteral("cup.and.saucer"), VTRole::neutral);
    // Title and subtitle start empty; `sync` fills them from the status.
    m_row = new VTRow(QString(), QString(), std::nullopt, false, m_icon, trailing);
    m_row->setObjectName(QStringLiteral("keepAwakeRow"));
    section->addWidget(m_row);
    m_error = new VTErrorSlot(QMargins(12, 12, 12, 12));
    m_error->setObjectName(QStringLiteral("keepAwakeError"));
    section->addWidget(m_error);

    // Both buttons emit the same signal; the page opens the sheet.
    connect(m_keepAwakeButton, &QAbstractButton::clicked, this, &ThisMacKeepAwakeSection::sheetRequested);
    connect(m_extendButton, &QAbstractButton::clicked, this, &ThisMacKeepAwakeSection::sheetRequested);
    connect(m_stopButton, &QAbstractButton::clicked, this,
            [this] { launchTask(m_store.stopKeepAwake(), "stop keeping this Mac awake"); });
    // Keeping awake replaces "Keep awake…" with Extend and Stop; stopping brings it back. The
    // row's new state (no control) is spoken as the focus lands.
    const auto rowState = [this] { return m_row->titleText()->text(); };
    // Returns Extend only while it is visible. With nullptr, no new focus target is given.
    const auto extendOnceShown = [this]() -> QWidget* { return m_extendButton->isVisible() ? m_extendButton : nullptr; };
    FocusKeeper::lead(m_keepAwakeButton, this, extendOnceShown, rowState);
    FocusKeeper::lead(m_extendButton, this, extendOnceShown, rowState);
    // After Stop, focus goes to "Keep awake…" if it is back. Otherwise it stays on Stop, provided
    // Stop is still visible.
    FocusKeeper::lead(
        m_stopButton, this,
        [this]() -> QWidget* {
            if (m_keepAwakeButton->isVisible()) return m_keepAwakeButton;
            return m_stopButton->isVisible() ? m_stopButton : nullptr;
        },
        rowState);
    connect(&m_store, &SetupStore::changed, this, &ThisMacKeepAwakeSection::sync);
    sync();
}

void ThisMacKeepAwakeSection::sync() {
    const std::optional<KeepAwakeView> view = m_store.keepAwakeView();
    const VTStatusValue status = keepAwakeStatus(view, m_store.env().now());
    const bool active = keepAwakeActive(view);
    setRowTitle(m_row, status.label());
    setRowSubtitle(m_row, keepAwakeSubtitle(status, view),
                       status.role() == VTRole::danger ? std::optional(VTRole::danger) : std::nullopt);
    setTileRole(m_icon, active ? VTRole::info : VTRole::neutral);

    const KeepAwakeControls controls = keepAwakeControls(m_store.isBusy(StoreActivity::keepAwake), active);
    const VTGate gate = veltrune::keepAwakeGate(view, machineOnline(m_store.machine()), m_store.notReportedInReason());
    // The gate first: it shows and hides its box itself; the choice of controls comes on top.
    for (GateBox* box : {m_extendGate, m_stopGate, m_keepAwakeGate}) {
        // `setGate` is called only when the gate differs from the box's current one.
        if (box->gate() != gate) {
            box->setGate(gate);
        }
    }
    // A hidden gate hides all three boxes whatever the controls say. For example, `extendAndStop`
    // with a hidden gate shows no button, while the spinner follows only the busy choice.
    const bool gateShows = gate.kind() != VTGate::Kind::hidden;
    setShown(m_spinner, controls == KeepAwakeControls::spinner);
    setShown(m_extendGate, gateShows && controls == KeepAwakeControls::extendAndStop);
    setShown(m_stopGate, gateShows && controls == KeepAwakeControls::extendAndStop);
    setShown(m_keepAwakeGate, gateShows && controls == KeepAwakeControls::keepAwake);
    m_error->setError(m_store.error(StoreArea::keepAwake), std::nullopt, {}, m_store.env().now());
}

} // namespace veltrune
