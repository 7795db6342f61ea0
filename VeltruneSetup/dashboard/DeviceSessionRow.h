#pragma once

#include "VeltruneSetup/components/VTRow.h"

#include "hosted/records/DeviceSessionList.h"

#include <vector>

class QHBoxLayout;

namespace veltrune {

class SetupStore;
class VTButton;
class VTIconTile;
class VTSpinner;
class VTStatusPill;

// One signed-in device: its name, when it signed in and was last active, its platform's symbol,
// its risk chips, "Update required" for a platform the app does not know, and "Sign out" (a
// spinner while that device is being signed out) when it may be signed out from here.
class DeviceSessionRow : public VTRow {
    Q_OBJECT
public:
    explicit DeviceSessionRow(SetupStore& store, QWidget* parent = nullptr);

    // Shows `session`; `last` drops the divider; `signingOut`: its confirmed sign-out runs (the
    // spinner shows until the list reloaded after it is in, not only while the store is busy).
    void sync(const DeviceSession& session, bool last, bool signingOut = false);
    const DeviceSession& session() const { return m_session; }

    VTButton* signOutButton() const { return m_signOut; }
    VTSpinner* spinner() const { return m_spinner; }

Q_SIGNALS:
    void signOutRequested(const veltrune::DeviceSession& session);

private:
    SetupStore& m_store;
    DeviceSession m_session;
    VTIconTile* m_icon;
    QHBoxLayout* m_trailing;
    std::vector<QString> m_chips;
    std::vector<VTStatusPill*> m_chipPills;
    VTStatusPill* m_updateRequired;
    VTSpinner* m_spinner;
    VTButton* m_signOut;
};

} // namespace veltrune
