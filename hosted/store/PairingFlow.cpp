#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/format/VTTime.h"
#include "hosted/local/VeltruneLinks.h"
#include "hosted/records/PhonePairing.h"

#include <exception>

namespace veltrune {

// The phone pairing code: a short-lived claim shown as a pairing link (the panel draws it as a
// QR code), renewed by the refresh shortly before it expires, and checked until a phone has
// scanned it and its session is active. Nothing here holds a busy mark. hidePairing() lives
// in the core, because the end of a session needs it.

namespace {

constexpr double pairingRequestTimeout = 20;
// A code with this many seconds left, or fewer, is replaced.
constexpr qint64 renewalMarginMs = 30 * 1000;
// A phone session created this long before the pairing began still counts as the new phone.
constexpr qint64 sessionClockSlackMs = 5 * 1000;

const QString phoneName = QStringLiteral("Your phone");

bool isPhone(const QString& platform) {
    return platform == QStringLiteral("ios") || platform == QStringLiteral("android");
}

// The phone session that the pairing created: the first active session, in list order, of a
// phone that is not this Mac's own and was created no earlier than shortly before the pairing
// began. An unreadable creation time counts as the distant past.
std::optional<DeviceSession> newPhoneSession(const std::optional<DeviceSessionList>& devices,
                                             const std::optional<QDateTime>& pairingStartedAt) {
    if (!devices) {
        return std::nullopt;
    }
    for (const DeviceSession& session : devices->active()) {
        if (session.current || !isPhone(session.platform)) {
            continue;
        }
        if (pairingStartedAt) {
            const std::optional<QDateTime> created = VTTime::parse(session.createdAt);
            if (!created || *created < pairingStartedAt->addMSecs(-sessionClockSlackMs)) {
                continue;
            }
        }
        return session;
    }
    return std::nullopt;
}

} // namespace

QCoro::Task<void> SetupStore::showPairing() {
    if (!m_user) {
        co_return;
    }
    edit(m_pairing, [](PairingState& pairing) {
        pairing.visible = true;
        pairing.connectedDevice.reset();
        pairing.scanned = false;
    });
    m_pairingStartedAt = m_env.now();
    co_await rotatePairing(true);
}

QCoro::Task<void> SetupStore::rotatePairing(bool force) {
    if (!m_pairing.visible || !m_user) {
        co_return;
    }
    if (!force && m_pairing.expiresAt && m_env.now().msecsTo(*m_pairing.expiresAt) > renewalMarginMs) {
        co_return;
    }
    if (m_pairingRequested) {
        // One code request at a time: the one on its way (perhaps waiting for the person to
        // confirm it's them) brings the code. A second one would ask for a confirmation of its
        // own, declined while the first is on screen, and the panel would go.
        co_return;
    }
    const QPointer<SetupStore> self(this);
    const std::shared_ptr<HostedAPI> api = m_env.api;
    std::exception_ptr failure;
    m_pairingRequested = true;
    try {
        const QByteArray answer = co_await api->send(
            QStringLiteral("POST"), QStringLiteral("/v1/account/phone-pairings"), {}, JSONValue(JSONValue::Object{}),
            true, freshKey(), std::nullopt, true, pairingRequestTimeout);
        if (!self) {
            co_return;
        }
        m_pairingRequested = false;
        const PhonePairing claim = HostedAPI::decode<PhonePairing>(answer);
        if (!m_pairing.visible) {
            // Hidden while the claim was on its way: it is never shown.
            co_return;
        }
        const QString link = VeltruneLinks::pairing(claim.claim, api->origin());
        const std::optional<QDateTime> expiresAt = VTTime::parse(claim.expiresAt);
        edit(m_pairing, [&link, &expiresAt](PairingState& pairing) {
            pairing.link = link;
            pairing.expiresAt = expiresAt;
        });
        clearError(StoreArea::pairing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self) {
        co_return;
    }
    m_pairingRequested = false;
    edit(m_pairing, [](PairingState& pairing) {
        pairing.link.reset();
        pairing.expiresAt.reset();
    });
    handle(failure, StoreArea::pairing, false);
    // The user declined the confirmation the service asked for: the panel goes away.
    if (HostedError::from(failure).is<HostedError::Cancelled>()) {
        hidePairing();
    }
}

QCoro::Task<void> SetupStore::checkPairing() {
    // While a new code is on its way (perhaps waiting for the person to confirm it's them), the
    // service's status still speaks of the code before it, which a phone may have scanned long
    // ago: it is not asked, lest that phone be taken for the new one and the panel go.
    if (!m_pairing.visible || !m_user || m_pairingRequested) {
        co_return;
    }
    const QPointer<SetupStore> self(this);
    const std::shared_ptr<HostedAPI> api = m_env.api;
    std::optional<PhonePairingStatus> status;
    try {
        status = co_await api->get<PhonePairingStatus>(QStringLiteral("/v1/account/phone-pairings/status"), {}, true,
                                                       pairingRequestTimeout);
    } catch (...) {
        // Silent: the next refresh asks again.
    }
    if (!self || !status || !status->claimed || m_pairingRequested) {
        co_return;
    }
    if (!status->activated) {
        edit(m_pairing, [](PairingState& pairing) { pairing.scanned = true; });
        co_return;
    }
    co_await loadDevices();
    if (!self) {
        co_return;
    }
    const std::optional<DeviceSession> phone = newPhoneSession(m_devices, m_pairingStartedAt);
    hidePairing();
    const QString name = phone ? phone->deviceName : phoneName;
    edit(m_pairing, [&name](PairingState& pairing) { pairing.connectedDevice = name; });
    setToast(VTToastMessage(name + QStringLiteral(" connected"), QStringLiteral("iphone"), VTRole::success));
}

} // namespace veltrune
