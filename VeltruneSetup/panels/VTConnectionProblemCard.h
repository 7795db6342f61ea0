#pragma once

#include "VeltruneSetup/panels/ConnectionProblemPresenter.h"

#include <QWidget>

#include <optional>

namespace veltrune {

class VTErrorSlot;
class SetupStore;
class VTButton;
class VTIconTile;
class VTText;

// Tells the user that this Mac's link to the hosted service is broken in one of the two ways
// the agent service reports, with the one action that mends it: "Repair" the saved connection,
// or "Share this Mac again". With `showsFailure` a failed enrollment shows inside the card; a
// failed repair (the store's service area) always does, since nothing else on the wizard's
// screens would show it. When nothing is wrong the card is hidden and takes no space.
class VTConnectionProblemCard : public QWidget {
    Q_OBJECT
public:
    VTConnectionProblemCard(SetupStore& store, bool showsFailure, QWidget* parent = nullptr);

    // The problem shown; none while the card is hidden.
    const std::optional<ConnectionProblem>& problem() const { return m_problem; }

protected:
    bool event(QEvent* event) override;

private:
    void sync();
    void applyVisibility();

    SetupStore& m_store;
    bool m_showsFailure;
    std::optional<ConnectionProblem> m_problem;
    VTIconTile* m_icon;
    VTText* m_title;
    VTText* m_detail;
    VTButton* m_repairButton;
    VTButton* m_shareAgainButton;
    VTErrorSlot* m_failure;
    VTErrorSlot* m_serviceError;
};

} // namespace veltrune
