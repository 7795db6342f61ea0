#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/PathSegment.h"
#include "hosted/local/ReleaseChecking.h"
#include "hosted/local/SemanticVersion.h"

#include <algorithm>
#include <utility>

namespace veltrune {

// Updates of the app itself: the check against the release channel, which reports through
// `release` rather than the error table, and the install, which opens the installer (or the
// release page) or, in builds that ship it, hands the update to the recovery helper.

namespace {

// Only a well-formed https link with a host leaves the app for the browser.
bool openable(const QUrl& link) {
    return link.isValid() && link.scheme() == QStringLiteral("https") && !link.host().isEmpty();
}

} // namespace

bool SetupStore::updateInstallsItself() const {
    if (!m_agentSelfUpdate || !m_machine || m_machine->availability != QStringLiteral("online") || !m_ops) {
        return false;
    }
    const std::vector<QString>& commands = m_ops->sentinel.supportedCommands;
    return std::find(commands.begin(), commands.end(), QStringLiteral("self_update")) != commands.end();
}

QCoro::Task<void> SetupStore::checkForUpdates() {
    // Not the shared action: the mark is kept here, and failures go to `release`.
    if (m_activities.contains(StoreActivity::checkUpdate)) {
        co_return;
    }
    edit(m_activities, [](QSet<StoreActivity>& activities) { activities.insert(StoreActivity::checkUpdate); });
    setRelease(ReleaseState::checking());

    const QPointer<SetupStore> self(this);
    const std::shared_ptr<ReleaseChecking> releases = m_env.releases;
    ReleaseState outcome;
    try {
        const ReleaseInfo info = co_await releases->latest();
        if (!self) co_return;
        outcome = SemanticVersion::isNewer(info.version, m_env.appVersion) ? ReleaseState::available(info)
                                                                            : ReleaseState::upToDate(m_env.now());
    } catch (...) {
        const HostedError error = HostedError::from(std::current_exception());
        if (!self) co_return;
        // A channel without a manifest has nothing newer to offer.
        if (error.is<HostedError::Problem>() && error.code() == QStringLiteral("update_unavailable")) {
            outcome = ReleaseState::upToDate(m_env.now());
        } else {
            outcome = ReleaseState::failed(error.copy(computerName));
        }
    }
    setRelease(std::move(outcome));
    edit(m_activities, [](QSet<StoreActivity>& activities) { activities.remove(StoreActivity::checkUpdate); });
}

QCoro::Task<void> SetupStore::installUpdate() {
    const ReleaseState::Available* available = m_release.as<ReleaseState::Available>();
    if (!available) {
        co_return;
    }
    const ReleaseInfo info = available->release;

    if (updateInstallsItself() && m_machine && m_ops) {
        const MachineView machine = *m_machine;
        const QString sentinelRevision = m_ops->sentinel.revision;
        Action action(this, StoreActivity::installUpdate, StoreArea::update);
        if (!action) co_return;
        try {
            const std::shared_ptr<HostedAPI> api = m_env.api;
            const QString path =
                QStringLiteral("/v1/machines/") + pathSegment(machine.id) + QStringLiteral("/sentinel/commands");
            const JSONValue body = JSONValue::object({
                {QStringLiteral("expectedRevision"), sentinelRevision},
                {QStringLiteral("operation"),
                 JSONValue::object({
                     {QStringLiteral("kind"), "self_update"},
                     {QStringLiteral("reason"), QStringLiteral("Requested from Veltrune on ") + machine.name},
                     {QStringLiteral("targetVersion"), info.version},
                 })},
            });
            // The answer says nothing the app shows; the recovery helper reports through ops.
            co_await api->send(QStringLiteral("POST"), path, {}, body, true, freshKey(), std::nullopt, true, 90);
            if (!action) co_return;
            setRelease(ReleaseState::requested(info.version));
            setToast(VTToastMessage(QStringLiteral("Update requested. Veltrune restarts when it's installed."),
                                    QStringLiteral("arrow.down.circle"), VTRole::info));
        } catch (...) {
            action.fail(std::current_exception());
        }
        co_return;
    }

    // The user downloads and runs the installer, or reads the release page without one.
    const QUrl link = info.installerURL.value_or(info.pageURL);
    if (!openable(link)) {
        // A link that is not https is never opened; the release stays on offer.
        handle(std::make_exception_ptr(HostedError::invalidResponse()), StoreArea::update, false);
        co_return;
    }
    clearError(StoreArea::update);
    setRelease(ReleaseState::downloading(info));
    m_env.openURL(link);
}

} // namespace veltrune
