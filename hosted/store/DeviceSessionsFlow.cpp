// Signing out other devices of the account: one session, or every session but this Mac's.
// Both reload the device list afterwards, whatever happened, so the devices page always shows
// the service's view.
#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/PathSegment.h"

namespace veltrune {

namespace {

const QString signedOutSymbol = QStringLiteral("rectangle.portrait.and.arrow.right");
constexpr double requestTimeout = 20;

} // namespace

QCoro::Task<void> SetupStore::revoke(DeviceSession session) {
    // This Mac's own session ends only through signing out.
    if (session.current) {
        co_return;
    }
    const QPointer<SetupStore> self(this);
    const auto api = m_env.api;
    // The error this revocation showed, kept through the reload below.
    std::optional<ErrorCopy> failure;
    {
        Action action(this, StoreActivity(StoreActivity::revokeSession, session.id), StoreArea::devices);
        if (action) {
            try {
                co_await api->send(QStringLiteral("DELETE"),
                                   QStringLiteral("/v1/account/sessions/") + pathSegment(session.id), {},
                                   std::nullopt, true, freshKey(), std::nullopt, true, requestTimeout);
                if (!action) {
                    co_return;
                }
                setToast(VTToastMessage(session.deviceName + QStringLiteral(" signed out"), signedOutSymbol,
                                        VTRole::info));
            } catch (...) {
                action.fail(std::current_exception());
                if (action) {
                    failure = error(StoreArea::devices);
                }
            }
        }
    }
    // Done, failed or skipped because the same session is being signed out: reload all the same.
    if (!self) {
        co_return;
    }
    co_await reloadKeepingFailure(StoreArea::devices, failure, [this] { return loadDevices(); });
}

QCoro::Task<void> SetupStore::revokeOtherDevices() {
    if (!m_devices) {
        co_return;
    }
    // The list as it was last loaded: the service refuses when it has changed since.
    const QString revision = m_devices->revision;
    const QPointer<SetupStore> self(this);
    const auto api = m_env.api;
    std::optional<ErrorCopy> failure;
    {
        Action action(this, StoreActivity::revokeOthers, StoreArea::devices);
        if (action) {
            try {
                // Built apart: gcc cannot keep an initializer list alive across the suspension.
                const JSONValue body = JSONValue::object({{QStringLiteral("expectedRevision"), revision}});
                co_await api->send(QStringLiteral("POST"), QStringLiteral("/v1/account/sessions/revoke-others"), {},
                                   body, true, freshKey(), std::nullopt, true, requestTimeout);
                if (!action) {
                    co_return;
                }
                setToast(VTToastMessage(QStringLiteral("Other devices signed out"), signedOutSymbol, VTRole::info));
            } catch (...) {
                action.fail(std::current_exception());
                if (action) {
                    failure = error(StoreArea::devices);
                }
            }
        }
    }
    if (!self) {
        co_return;
    }
    co_await reloadKeepingFailure(StoreArea::devices, failure, [this] { return loadDevices(); });
}

} // namespace veltrune
