#pragma once

#include "VeltruneSetup/components/VTPage.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/AddComputerSheet.h"

#include "hosted/records/DeviceSessionList.h"

#include <QPointer>

#include <optional>

namespace veltrune {

class DeviceSessionsSection;
class OtherComputersSection;
class SetupStore;
class ViewLifecycle;

// The Devices page: pairing a phone, the signed-in devices with their sign-outs, the Telegram
// section, the setup commands for other computers with the add-computer sheet, and the clients.
// Each time it comes on screen it loads the devices and then the setup commands, in a task that
// stops when the page leaves the screen or goes.
class DevicesPage : public VTPage {
    Q_OBJECT
public:
    explicit DevicesPage(SetupStore& store, QWidget* parent = nullptr);
    ~DevicesPage() override;

    DeviceSessionsSection* devicesSection() const { return m_devices; }
    OtherComputersSection* otherComputersSection() const { return m_computers; }
    QWidget* telegramSlot() const { return m_telegramSlot; }
    AddComputerSheet* addComputerSheet() const { return m_sheet; }
    // The device whose sign-out awaits confirmation.
    const std::optional<DeviceSession>& pendingRevoke() const { return m_pendingRevoke; }

    void openAddComputerSheet();

private:
    void startLoading();
    QCoro::Task<void> loadInOrder(QPointer<DevicesPage> self, CancelToken stop);
    void confirmRevoke(const DeviceSession& session);
    // Signs the device out; its section knows when the list reloaded after it is in.
    QCoro::Task<void> signOut(DeviceSession session);
    void confirmRevokeOthers();

    SetupStore& m_store;
    ViewTasks m_tasks;
    ViewLifecycle* m_lifecycle;
    DeviceSessionsSection* m_devices;
    OtherComputersSection* m_computers;
    QWidget* m_telegramSlot;
    QPointer<AddComputerSheet> m_sheet;
    std::optional<DeviceSession> m_pendingRevoke;
};

} // namespace veltrune
