#include "VeltruneSetup/dashboard/DeviceSessionsSection.h"

#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTErrorSlot.h"
#include "VeltruneSetup/components/VTSection.h"
#include "VeltruneSetup/components/VTSkeleton.h"
#include "VeltruneSetup/components/VTText.h"
#include "VeltruneSetup/components/ViewTasks.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/DeviceSessionRow.h"
#include "VeltruneSetup/dashboard/DevicesPresenter.h"

#include "hosted/store/SetupStore.h"

#include <QVBoxLayout>

namespace veltrune {

DeviceSessionsSection::DeviceSessionsSection(SetupStore& store, QWidget* parent)
    : QWidget(parent), m_store(store) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_section = new VTSection(QStringLiteral("Signed-in devices"));
    m_section->setObjectName(QStringLiteral("signedInDevicesSection"));
    layout->addWidget(m_section);

    m_signOutOthers = new VTButton(QStringLiteral("Sign out all other devices"), VTButton::Style::link);
    m_signOutOthers->setObjectName(QStringLiteral("signOutOthersButton"));
    m_section->setAccessory(m_signOutOthers);

    m_section->addWidget(m_rows.box());

    m_skeleton = new VTSkeleton(2, [this] { launchTask(m_store.loadDevices(), "load the devices"); });
    m_skeleton->setObjectName(QStringLiteral("devicesSkeleton"));
    m_skeleton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_section->addWidget(m_skeleton);

    m_error = new VTErrorSlot(QMargins(12, 12, 12, 12));
    m_error->setObjectName(QStringLiteral("devicesError"));
    m_section->addWidget(m_error);

    connect(m_signOutOthers, &QAbstractButton::clicked, this, &DeviceSessionsSection::signOutOthersRequested);
    connect(&m_store, &SetupStore::changed, this, &DeviceSessionsSection::sync);
    sync();
}

QList<DeviceSessionRow*> DeviceSessionsSection::rows() const {
    return m_rows.rows();
}

void DeviceSessionsSection::sync() {
    const std::optional<DeviceSessionList>& devices = m_store.devices();
    const std::optional<ErrorCopy> error = m_store.error(StoreArea::devices);
    const ListFace face = listFace(devices.has_value(), error.has_value());

    const std::vector<DeviceSession> active = devices ? devices->active() : std::vector<DeviceSession>{};
    QStringList order;
    order.reserve(static_cast<qsizetype>(active.size()));
    for (const DeviceSession& session : active) {
        order << session.id;
    }
    m_rows.follow(order, [this] {
        auto* row = new DeviceSessionRow(m_store);
        connect(row, &DeviceSessionRow::signOutRequested, this, &DeviceSessionsSection::signOutRequested);
        return row;
    });
    for (std::size_t index = 0; index < active.size(); ++index) {
        m_rows.row(active[index].id)->sync(active[index], index + 1 == active.size());
    }

    setShown(m_rows.box(), face == ListFace::rows && !active.empty());
    setShown(m_skeleton, face == ListFace::skeleton);
    setShown(m_signOutOthers, showsSignOutOthers(devices));
    m_signOutOthers->setEnabled(!m_store.isBusy(StoreActivity::revokeOthers));
    const QString footer = devicesFooter(devices);
    if (!m_section->footerText() || m_section->footerText()->text() != footer) {
        m_section->setFooter(footer);
    }
    m_error->setError(
        error, std::nullopt, [this] { launchTask(m_store.loadDevices(), "load the devices"); },
        m_store.env().now());
}

} // namespace veltrune
