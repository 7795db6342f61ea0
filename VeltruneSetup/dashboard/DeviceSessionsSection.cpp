/*
 * Keeps the Signed-in devices section in step with the store. sync runs here and on each store
 * change: it matches the rows, kept by session id, to the active sessions and decides which of the
 * rows, skeleton, sign-out-all button, footer and error are shown. Before a sign-out request from
 * a row or from the section is passed on for confirmation, signingOut records which session goes
 * and which sessions are its neighbours. The page reports through signOutRunning when that
 * sign-out and its reload are done. afterSignOut is handed to FocusKeeper with each Sign out
 * button and uses this record to pick the next control to focus.
 */
#include "VeltruneSetup/dashboard/DeviceSessionsSection.h"

#include "VeltruneSetup/components/FocusKeeper.h"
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
    // An empty id marks the sign-out of all other devices, and afterSignOut checks for it.
    connect(m_signOutOthers, &QAbstractButton::clicked, this, [this] { signingOut(QString()); });
    FocusKeeper::lead(m_signOutOthers, this, [this] { return afterSignOut(); });
    connect(&m_store, &SetupStore::changed, this, &DeviceSessionsSection::sync);
    sync();
}

QList<DeviceSessionRow*> DeviceSessionsSection::rows() const {
    return m_rows.rows();
}

void DeviceSessionsSection::signingOut(const QString& id) {
    QStringList offering;
    for (DeviceSessionRow* row : m_rows.rows()) {
        // The session being signed out counts even if its button is already hidden, so its
        // neighbours can still be found. Example: with a, b and c offering, id b gives next c and
        // previous a; id a gives next b and no previous; an id that is not in the list clears
        // both.
        if (!row->signOutButton()->isHidden() || row->session().id == id) offering << row->session().id;
    }
    const qsizetype at = offering.indexOf(id);
    m_signingOut = id;
    m_signingOutNext = at >= 0 && at + 1 < offering.size() ? offering[at + 1] : QString();
    m_signingOutPrevious = at > 0 ? offering[at - 1] : QString();
}

void DeviceSessionsSection::signOutRunning(const QString& id, bool running) {
    if (running) {
        m_signOutsRunning.insert(id);
    } else {
        m_signOutsRunning.remove(id);
    }
    // sync runs first, so the row's spinner or button shows the change before FocusKeeper
    // rechecks, on the ending, where the focus belongs.
    sync();
    if (!running) FocusKeeper::recheck();
}

QWidget* DeviceSessionsSection::afterSignOut() {
    if (m_signingOut.isEmpty()) {
        // "Sign out all other devices": the button while it stays (the list not reloaded yet, or
        // the sign-out failed), then the first row still offering a sign-out.
        if (m_signOutOthers->isVisible()) return m_signOutOthers;
        for (DeviceSessionRow* row : m_rows.rows()) {
            if (row->signOutButton()->isVisible()) return row->signOutButton();
        }
        return firstControlBelow(this);
    }
    // Still being signed out, or the list not reloaded after it yet: the focus waits.
    if (m_signOutsRunning.contains(m_signingOut)) return nullptr;
    if (DeviceSessionRow* row = m_rows.row(m_signingOut);
        row && !row->signOutButton()->isVisible() && row->spinner()->isVisible()) {
        return nullptr;
    }
    // The session's own button comes first, for a sign-out that was cancelled or failed and left
    // the row as it was; empty neighbour ids are skipped.
    for (const QString& id : {m_signingOut, m_signingOutNext, m_signingOutPrevious}) {
        DeviceSessionRow* row = id.isEmpty() ? nullptr : m_rows.row(id);
        if (row && row->signOutButton()->isVisible()) return row->signOutButton();
    }
    // The button is disabled while all other devices are being signed out, so it is passed over
    // then.
    if (m_signOutOthers->isVisible() && m_signOutOthers->isEnabled()) return m_signOutOthers;
    return firstControlBelow(this);
}

void DeviceSessionsSection::sync() {
    const std::optional<DeviceSessionList>& devices = m_store.devices();
    const std::optional<ErrorCopy> error = m_store.error(StoreArea::devices);
    const ListFace face = listFace(devices.has_value(), error.has_value());

    // With no list yet the order is empty, so follow is given no ids.
    const std::vector<DeviceSession> active = devices ? devices->active() : std::vector<DeviceSession>{};
    QStringList order;
    order.reserve(static_cast<qsizetype>(active.size()));
    for (const DeviceSession& session : active) {
        order << session.id;
    }
    m_rows.follow(order, [this] {
        auto* row = new DeviceSessionRow(m_store);
        connect(row, &DeviceSessionRow::signOutRequested, this,
                [this](const DeviceSession& session) { signingOut(session.id); });
        connect(row, &DeviceSessionRow::signOutRequested, this, &DeviceSessionsSection::signOutRequested);
        FocusKeeper::lead(row->signOutButton(), this, [this] { return afterSignOut(); });
        return row;
    });
    for (std::size_t index = 0; index < active.size(); ++index) {
        // Only the last row drops its divider. A session in m_signOutsRunning keeps its spinner
        // even after the store stops being busy.
        m_rows.row(active[index].id)
            ->sync(active[index], index + 1 == active.size(), m_signOutsRunning.contains(active[index].id));
    }

    // The rows box is hidden for an empty list even when the list face is rows.
    setShown(m_rows.box(), face == ListFace::rows && !active.empty());
    setShown(m_skeleton, face == ListFace::skeleton);
    setShown(m_signOutOthers, showsSignOutOthers(devices));
    m_signOutOthers->setEnabled(!m_store.isBusy(StoreActivity::revokeOthers));
    const QString footer = devicesFooter(devices);
    // The footer is set only when there is no footer text yet or its text differs.
    if (!m_section->footerText() || m_section->footerText()->text() != footer) {
        m_section->setFooter(footer);
    }
    m_error->setError(
        error, std::nullopt, [this] { launchTask(m_store.loadDevices(), "load the devices"); },
        m_store.env().now());
}

} // namespace veltrune
