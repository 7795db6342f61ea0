#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"

#include <exception>

namespace veltrune {

// The account page's security summary and the devices page's list of signed-in sessions.
// Neither load holds a busy mark, so two loads of one record may overlap: each answer is
// written when it arrives and the later one wins. Once a record is shown, a failed reload
// keeps it and is handled quietly, so an error already shown beside it stays as it is. An
// answer that arrives after the session changed (a sign-out, another account) is dropped.

namespace {

constexpr double loadTimeout = 20;

} // namespace

QCoro::Task<void> SetupStore::loadSecurity() {
    if (!m_user) {
        co_return;
    }
    const QPointer<SetupStore> self(this);
    const std::shared_ptr<HostedAPI> api = m_env.api;
    const std::uint64_t session = sessionMark();
    std::exception_ptr failure;
    try {
        AccountSecuritySummary summary =
            co_await api->get<AccountSecuritySummary>(QStringLiteral("/v1/account/security"), {}, true, loadTimeout);
        if (!self || !answerCounts(session)) {
            co_return;
        }
        setSecurity(std::move(summary));
        clearError(StoreArea::security);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && answerCounts(session, failure)) {
        handle(failure, StoreArea::security, m_security.has_value());
    }
}

QCoro::Task<void> SetupStore::loadDevices() {
    if (!m_user) {
        co_return;
    }
    const QPointer<SetupStore> self(this);
    const std::shared_ptr<HostedAPI> api = m_env.api;
    const std::uint64_t session = sessionMark();
    std::exception_ptr failure;
    try {
        DeviceSessionList list =
            co_await api->get<DeviceSessionList>(QStringLiteral("/v1/account/sessions/detail"), {}, true, loadTimeout);
        if (!self || !answerCounts(session)) {
            co_return;
        }
        setDevices(std::move(list));
        clearError(StoreArea::devices);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self && answerCounts(session, failure)) {
        handle(failure, StoreArea::devices, m_devices.has_value());
    }
}

} // namespace veltrune
