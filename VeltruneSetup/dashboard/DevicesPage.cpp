/*
 * Builds the Devices page from its sections and turns their requests into confirmation alerts and
 * tasks. A ViewLifecycle starts a load when the page comes on screen and stops m_tasks when it
 * leaves. loadInOrder awaits the devices first and then the setup commands. A single-device
 * sign-out records the pending session, asks for confirmation, then runs signOut. signOut wraps
 * the store's revoke in signOutRunning calls on the section, so the row keeps its spinner until
 * the list reloads. Callbacks and coroutines hold the page and the store through QPointer and stop
 * once either is gone.
 */
#include "VeltruneSetup/dashboard/DevicesPage.h"

#include "VeltruneSetup/components/AlertPresenter.h"
#include "VeltruneSetup/components/AppTheme.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTAccessibility.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewLifecycle.h"
#include "VeltruneSetup/dashboard/AddComputerSheet.h"
#include "VeltruneSetup/dashboard/DeviceSessionsSection.h"
#include "VeltruneSetup/dashboard/DevicesPresenter.h"
#include "VeltruneSetup/dashboard/OtherComputersSection.h"
#include "VeltruneSetup/dashboard/PanelSlots.h"

#include "hosted/store/SetupStore.h"

#include <QVBoxLayout>

namespace veltrune {

DevicesPage::DevicesPage(SetupStore& store, QWidget* parent)
    : VTPage(QStringLiteral("Devices"), QStringLiteral("Phones and browsers signed in to your account, and other computers."),
             parent),
      m_store(store) {
    setObjectName(QStringLiteral("devicesPage"));

    // Pairing a phone.
    auto* pairing = new QWidget;
    auto* pairingLayout = new QVBoxLayout(pairing);
    pairingLayout->setContentsMargins(0, 0, 0, 0);
    pairingLayout->setSpacing(8);
    auto* header = new VTText(QStringLiteral("Pair a phone"), TextStyle::caption);
    header->setStyle(TextStyle::caption, FontWeight::semibold);
    header->setUppercase(true);
    header->setTracking(0.8);
    header->setColor(AppTheme::muted());
    header->setContentsMargins(4, 0, 4, 0);
    header->setObjectName(QStringLiteral("pairAPhoneHeader"));
    makeAccessibilityElement(header, QAccessible::Heading);
    pairingLayout->addWidget(header);
    pairingLayout->addWidget(makePairingPanel(store));
    addWidget(pairing);

    m_devices = new DeviceSessionsSection(store);
    addWidget(m_devices);

    // The Telegram section's content comes from its own panel.
    auto* telegram = new VTSection(QStringLiteral("Telegram"));
    telegram->setObjectName(QStringLiteral("telegramSection"));
    m_telegramSlot = new QWidget;
    m_telegramSlot->setObjectName(QStringLiteral("telegramSlot"));
    m_telegramSlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* telegramLayout = new QVBoxLayout(m_telegramSlot);
    telegramLayout->setContentsMargins(16, 16, 16, 16);
    telegramLayout->addWidget(makeTelegramSection(store));
    telegram->addWidget(m_telegramSlot);
    addWidget(telegram);

    m_computers = new OtherComputersSection(store);
    addWidget(m_computers);
    addWidget(makeClientsSection());

    connect(m_devices, &DeviceSessionsSection::signOutRequested, this, &DevicesPage::confirmRevoke);
    connect(m_devices, &DeviceSessionsSection::signOutOthersRequested, this, &DevicesPage::confirmRevokeOthers);
    connect(m_computers, &OtherComputersSection::addComputerRequested, this, &DevicesPage::openAddComputerSheet);
    m_lifecycle = new ViewLifecycle(this, [this] { startLoading(); }, [this] { m_tasks.stop(); });
}

DevicesPage::~DevicesPage() = default;

void DevicesPage::startLoading() {
    // The earlier load task is stopped before a new one starts.
    m_tasks.stop();
    m_tasks.start("load the devices and setup commands",
                  [self = QPointer(this), this](CancelToken stop) { return loadInOrder(self, stop); });
}

QCoro::Task<void> DevicesPage::loadInOrder(QPointer<DevicesPage> self, CancelToken stop) {
    if (!self || stop.isCancelled()) {
        co_return;
    }
    // The store is watched too, since either the page or the store may go during an await. The
    // setup commands load only after the devices, and only while the page, the store and the token
    // are all still live.
    QPointer<SetupStore> store(&m_store);
    co_await store->loadDevices();
    if (!self || !store || stop.isCancelled()) {
        co_return;
    }
    co_await store->loadSetupCommands();
}

void DevicesPage::confirmRevoke(const DeviceSession& session) {
    // Kept for pendingRevoke() until a button is chosen.
    m_pendingRevoke = session;
    Alert alert;
    alert.message = signOutDeviceTitle(m_pendingRevoke);
    alert.informativeText = QStringLiteral("It will have to sign in again. Notifications to it stop.");
    // Another device of the same name: the alert says which one (when it signed in, was active).
    if (hasNamesake(m_store.devices(), session)) {
        const QString line = deviceSubtitle(session, m_store.env().now(), UiEnv::current().timeZone(),
                                            UiEnv::current().locale());
        // Example: a subtitle line L gives "L." and a line break, followed by the usual text.
        if (!line.isEmpty()) alert.informativeText = line + QStringLiteral(".\n") + alert.informativeText;
    }
    alert.style = Alert::Style::warning;
    alert.buttons = {AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel, false},
                     AlertButton{QStringLiteral("Sign out"), AlertButton::Role::destructive, false}};
    // The alert acts on the device it was shown for, whatever happens to the list meanwhile.
    AlertPresenter::current().present(this, alert, [self = QPointer(this), presented = session](int choice) {
        if (!self) {
            return;
        }
        // Cleared whichever button is chosen, so Cancel also ends the pending state.
        self->m_pendingRevoke.reset();
        // Choice 1 is the second button, "Sign out".
        if (choice == 1) {
            launchTask(self->signOut(presented), "sign out a device");
        }
    });
}

QCoro::Task<void> DevicesPage::signOut(DeviceSession session) {
    // The section may be destroyed while the revoke is awaited, so after the await it is reached
    // only through this pointer.
    const QPointer<DeviceSessionsSection> devices(m_devices);
    const QString id = session.id;
    // The session is marked as running before the await, so the row shows its spinner from the
    // start.
    devices->signOutRunning(id, true);
    // The store's revoke ends once the list is reloaded after the sign-out, done or not.
    try {
        co_await m_store.revoke(std::move(session));
    } catch (...) {
        if (devices) devices->signOutRunning(id, false);
        throw;
    }
    if (devices) devices->signOutRunning(id, false);
}

void DevicesPage::confirmRevokeOthers() {
    Alert alert;
    alert.message = QStringLiteral("Sign out all other devices?");
    alert.informativeText = QStringLiteral("Every phone and browser except this Mac has to sign in again.");
    alert.style = Alert::Style::warning;
    alert.buttons = {AlertButton{QStringLiteral("Cancel"), AlertButton::Role::cancel, false},
                     AlertButton{QStringLiteral("Sign out all"), AlertButton::Role::destructive, false}};
    AlertPresenter::current().present(this, alert, [self = QPointer(this)](int choice) {
        // Nothing runs after Cancel, or once the page is gone.
        if (self && choice == 1) {
            launchTask(self->m_store.revokeOtherDevices(), "sign out the other devices");
        }
    });
}

void DevicesPage::openAddComputerSheet() {
    // While m_sheet still points at a sheet, further requests do nothing.
    if (m_sheet) {
        return;
    }
    m_sheet = new AddComputerSheet(m_store, this);
    m_computers->setSheetOpen(true);
    // The computers section is told both ways: the sheet is marked open here, and closed when the
    // dialog finishes with any result.
    connect(m_sheet, &QDialog::finished, this, [this] { m_computers->setSheetOpen(false); });
    // open() shows the sheet window-modal and returns at once.
    m_sheet->open();
}

} // namespace veltrune
