/*
 * Builds the staying-available panel's three sections once, then keeps them in step with the
 * store: each SetupStore::changed runs sync, which asks AvailabilityPresenter what to show at the
 * scheduler's current time and applies it. User actions leave as store tasks (the notification
 * switch, and loading the settings from the skeleton's or the error slot's callback), as the
 * keepAwakeRequested signal, or as a call that opens the energy settings. Most widgets are written
 * only when their value differs, so a repeated sync leaves them untouched.
 */
#include "VeltruneSetup/wizard/AvailabilityPanel.h"

#include "VeltruneSetup/components/GateBox.h"
#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTCard.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTRow.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTSwitch.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/components/WidgetVisibility.h"
#include "VeltruneSetup/wizard/AvailabilityPresenter.h"

#include "hosted/store/SetupStore.h"
#include "platform/SystemSettingsOpener.h"

#include <QVBoxLayout>

namespace veltrune {

namespace {

// Serves as both the row title and the switch's accessible name, so the switch is announced with
// the row's words.
const QString switchTitle = QStringLiteral("Tell my phone when this Mac goes offline or to sleep");

} // namespace

AvailabilityPanel::AvailabilityPanel(SetupStore& store, QWidget* parent) : QWidget(parent), m_store(store) {
    setObjectName(QStringLiteral("availabilityPanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(24);

    // Notifications: the placeholder until the settings arrive, then the section.
    m_skeletonCard = new VTCard(0);
    m_skeletonCard->setObjectName(QStringLiteral("notificationsSkeletonCard"));
    m_skeleton = new VTSkeleton(1, [this] { loadNotificationSettings(); });
    m_skeleton->setObjectName(QStringLiteral("notificationsSkeleton"));
    m_skeletonCard->addWidget(m_skeleton);
    layout->addWidget(m_skeletonCard);

    m_notificationsSection = new VTSection(
        QStringLiteral("Notifications"),
        QStringLiteral("Your phone shows these when Veltrune notifications are on in the Veltrune app."));
    m_notificationsSection->setObjectName(QStringLiteral("notificationsSection"));
    m_switch = new VTSwitch;
    m_switch->setObjectName(QStringLiteral("availabilitySwitch"));
    m_switch->setAccessibleName(switchTitle);
    auto* notificationsRow = new VTRow(switchTitle, QStringLiteral("And again when it's back."), std::nullopt,
                                       false, new VTIconTile(QStringLiteral("bell"), VTRole::info), m_switch);
    notificationsRow->setObjectName(QStringLiteral("notificationsRow"));
    m_notificationsSection->addWidget(notificationsRow);
    layout->addWidget(m_notificationsSection);

    m_notificationsError = new VTErrorSlot;
    m_notificationsError->setObjectName(QStringLiteral("notificationsError"));
    layout->addWidget(m_notificationsError);

    // Keep awake.
    m_keepAwakeSection = new VTSection(
        QStringLiteral("Keep awake"),
        QStringLiteral("When you're away, your phone can keep this Mac awake for up to 12 hours at a time."));
    m_keepAwakeSection->setObjectName(QStringLiteral("keepAwakeSection"));
    m_keepAwakeButton = new VTButton(QStringLiteral("Keep awake…"));
    m_keepAwakeButton->setObjectName(QStringLiteral("keepAwakeButton"));
    // Starts open; the sync at the end of the constructor replaces it with the presenter's gate.
    m_keepAwakeGate = vtGate(m_keepAwakeButton, VTGate::open());
    m_keepAwakeGate->setObjectName(QStringLiteral("keepAwakeGateBox"));
    m_keepAwakeRow =
        new VTRow(QStringLiteral("Keep this Mac awake now"), QString(), std::nullopt, false,
                  new VTIconTile(QStringLiteral("cup.and.saucer"), VTRole::info), m_keepAwakeGate);
    m_keepAwakeRow->setObjectName(QStringLiteral("keepAwakeRow"));
    m_keepAwakeSection->addWidget(m_keepAwakeRow);
    layout->addWidget(m_keepAwakeSection);

    // Energy. Where the desktop has no power settings to open, the row stays without its button.
    m_energySection = new VTSection(
        QStringLiteral("Energy"),
        QStringLiteral(
            "On a desktop Mac, also turn on “Prevent automatic sleeping when the display is off”."));
    m_energySection->setObjectName(QStringLiteral("energySection"));
    m_openSettingsButton = new VTButton(QStringLiteral("Open Settings"));
    m_openSettingsButton->setObjectName(QStringLiteral("openSettingsButton"));
    // Decided once here; sync never revisits it.
    m_openSettingsButton->setVisible(SystemSettingsOpener::current().available());
    auto* energyRow =
        new VTRow(QStringLiteral("Sleep settings"),
                  QStringLiteral("Open System Settings to choose when this Mac sleeps."), std::nullopt, false,
                  new VTIconTile(QStringLiteral("bolt.batteryblock"), VTRole::neutral), m_openSettingsButton);
    energyRow->setObjectName(QStringLiteral("energyRow"));
    m_energySection->addWidget(energyRow);
    layout->addWidget(m_energySection);

    // The requested value goes to the store as a task; the switch's checked state is set only in
    // sync, from the store's value.
    connect(m_switch, &VTSwitch::requested, this, [this](bool on) {
        launchTask(m_store.setTellMeAboutAvailability(on), "change the availability notifications");
    });
    connect(m_keepAwakeButton, &QAbstractButton::clicked, this, &AvailabilityPanel::keepAwakeRequested);
    connect(m_openSettingsButton, &QAbstractButton::clicked, this,
            [] { SystemSettingsOpener::current().openEnergySettings(); });
    // Connected before the first sync so no change is missed after construction.
    connect(&m_store, &SetupStore::changed, this, &AvailabilityPanel::sync);
    sync();
}

void AvailabilityPanel::loadNotificationSettings() {
    launchTask(m_store.loadNotificationSettings(), "load the notification settings");
}

void AvailabilityPanel::sync() {
    using namespace AvailabilityPresenter;
    // The time comes from the scheduler, so the keep-awake status is worded at the scheduler's
    // clock.
    const AvailabilityContent content =
        AvailabilityPresenter::content(m_store, UiEnv::current().scheduler().now());

    // Loading shows the placeholder, the section case shows the switch section, and none hides
    // both.
    setShown(m_skeletonCard, content.notifications == NotificationsPart::loading);
    setShown(m_notificationsSection, content.notifications == NotificationsPart::section);
    const bool on = m_store.tellMeAboutAvailability();
    if (m_switch->isChecked() != on) {
        m_switch->setChecked(on);
    }
    // The switch is disabled while a notifications activity is busy in the store, so a second
    // request cannot start on top of it.
    const bool switchEnabled = !m_store.isBusy(StoreActivity::notifications);
    if (m_switch->isEnabled() != switchEnabled) {
        m_switch->setEnabled(switchEnabled);
    }
    // The error slot's retry reloads the settings, the same call the skeleton's callback makes.
    m_notificationsError->setError(m_store.error(StoreArea::notifications),
                                   [this] { loadNotificationSettings(); });

    setShown(m_keepAwakeSection, content.showsKeepAwakeSection);
    // Compared with the row's current subtitle text so an unchanged status is not set again.
    if (m_keepAwakeRow->subtitleText()->text() != content.keepAwakeStatus) {
        m_keepAwakeRow->setSubtitle(content.keepAwakeStatus);
    }
    // The gate is replaced only when it differs from the one the box holds.
    if (m_keepAwakeGate->gate() != content.keepAwakeGate) {
        m_keepAwakeGate->setGate(content.keepAwakeGate);
    }
}

} // namespace veltrune
