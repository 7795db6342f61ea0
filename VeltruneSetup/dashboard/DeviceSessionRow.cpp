/*
 * Shows one device session in a VTRow. The constructor builds the platform tile and a trailing
 * stack holding the update-required pill, the spinner and the Sign out button. sync refreshes all
 * of it from a session each time the list changes, and keeps that session, so a click reports the
 * session from the latest sync. The risk-chip pills are rebuilt only when their texts change, and
 * they go in front of the fixed controls.
 */
#include "VeltruneSetup/dashboard/DeviceSessionRow.h"

#include "VeltruneSetup/components/UiEnv.h"
#include "VeltruneSetup/components/VTButton.h"
#include "VeltruneSetup/components/VTIconTile.h"
#include "VeltruneSetup/components/VTSpinner.h"
#include "VeltruneSetup/components/VTStatusPill.h"
#include "VeltruneSetup/dashboard/DashboardParts.h"
#include "VeltruneSetup/dashboard/DevicesPresenter.h"

#include "hosted/status/VTStatus.h"
#include "hosted/store/SetupStore.h"

#include <QHBoxLayout>

namespace veltrune {

DeviceSessionRow::DeviceSessionRow(SetupStore& store, QWidget* parent)
    : VTRow(QString(), QString(), std::nullopt, true, nullptr, nullptr, parent), m_store(store) {
    m_icon = new VTIconTile(QString(), VTRole::neutral);
    setLeading(m_icon);
    QWidget* trailing = controlStack(8, &m_trailing);
    m_updateRequired = new VTStatusPill(VTStatusValue::updateRequired(), true);
    m_spinner = smallSpinner(QStringLiteral("signOutDeviceSpinner"));
    m_signOut = new VTButton(QStringLiteral("Sign out"));
    m_signOut->setObjectName(QStringLiteral("signOutDeviceButton"));
    m_trailing->addWidget(m_updateRequired, 0, Qt::AlignVCenter);
    m_trailing->addWidget(m_spinner, 0, Qt::AlignVCenter);
    m_trailing->addWidget(m_signOut, 0, Qt::AlignVCenter);
    setTrailing(trailing);
    // m_session is read when the button is clicked, so the signal carries the session from the
    // latest sync.
    connect(m_signOut, &QAbstractButton::clicked, this, [this] { Q_EMIT signOutRequested(m_session); });
}

void DeviceSessionRow::sync(const DeviceSession& session, bool last, bool signingOut) {
    m_session = session;
    const VTStatusValue platform = VTStatus::platform(session.platform);
    setRowTitle(this, session.deviceName);
    const QDateTime now = m_store.env().now();
    const QTimeZone zone = UiEnv::current().timeZone();
    const QLocale locale = UiEnv::current().locale();
    // The key holds every input of the subtitle, so the cached text is reused only while all of
    // them match. A missing last-active time counts as "-", and a change of time zone or locale
    // gives a new key.
    const QString key = QStringLiteral("device|%1|%2|%3|%4|%5|%6")
                            .arg(session.createdAt, session.risk.lastActiveAt.value_or(QStringLiteral("-")),
                                 session.current ? QStringLiteral("1") : QStringLiteral("0"), timeKeyNow(now),
                                 QString::fromUtf8(zone.id()), locale.name());
    const QString subtitle = memoizedText(key, [&] { return deviceSubtitle(session, now, zone, locale); });
    setRowSubtitle(this, subtitle.isEmpty() ? std::nullopt : std::optional(subtitle));
    // When these are equal the divider is wrong (shown on the last row, or hidden on another row),
    // so it is only touched then.
    if (showsDivider() == last) {
        setShowsDivider(!last);
    }
    setTileSymbol(m_icon, platform.symbol());

    std::vector<QString> chips = deviceRiskChips(session);
    if (chips != m_chips) {
        for (VTStatusPill* pill : m_chipPills) {
            delete pill;
        }
        m_chipPills.clear();
        int index = 0;
        for (const QString& chip : chips) {
            auto* pill = new VTStatusPill(
                VTStatusValue(chip, VTRole::warning, QStringLiteral("exclamationmark.triangle")), false);
            // New chips take indexes 0, 1, … in the trailing stack, ahead of the pill, spinner and
            // button; with two chips the update pill moves to index 2.
            m_trailing->insertWidget(index++, pill, 0, Qt::AlignVCenter);
            m_chipPills.push_back(pill);
        }
        m_chips = std::move(chips);
    }
    setShown(m_updateRequired, platform.isUpdateRequired());
    const bool offers = offersSignOut(session);
    // The spinner takes the button's place while the section reports this sign-out as running or
    // the store is busy revoking this session. A session that is not offered a sign-out shows
    // neither.
    const bool revoking =
        offers && (signingOut || m_store.isBusy(StoreActivity(StoreActivity::revokeSession, session.id)));
    setShown(m_spinner, revoking);
    setShown(m_signOut, offers && !revoking);
    const QString spoken = QStringLiteral("Sign out ") + session.deviceName;
    if (m_signOut->accessibleName() != spoken) {
        m_signOut->setSpokenLabel(spoken);
    }
    // Tells apart devices of the same name: when each signed in and was last active.
    if (m_signOut->accessibleDescription() != subtitle) {
        m_signOut->setAccessibleDescription(subtitle);
    }
}

} // namespace veltrune
