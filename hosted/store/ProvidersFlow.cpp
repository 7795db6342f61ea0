/*
 * Orders, loads and re-checks the provider installations of the store's current machine.
 * refreshProviders fetches the provider list and then the machine's telemetry, handing the
 * telemetry to applyOps, which merges it into m_ops and announces providers that just finished
 * signing in. Session and freshness marks taken before each request decide whether its answer may
 * still be written. recheckProviders asks the service to refresh each provider in turn, then
 * reloads through refreshProviders.
 */
#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/PathSegment.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>

namespace veltrune {

namespace {

// Providers that need the user come first, then the working ones; unknown health texts last.
int sortPriority(const QString& health) {
    // Any other text gets 4 and sorts after "unavailable".
    if (health == QLatin1String("auth_required")) return 0;
    if (health == QLatin1String("ready")) return 1;
    if (health == QLatin1String("unknown")) return 2;
    if (health == QLatin1String("unavailable")) return 3;
    return 4;
}

QString machinePath(const MachineView& machine) {
    return QStringLiteral("/v1/machines/") + pathSegment(machine.id);
}

} // namespace

std::vector<ProviderInstallation> SetupStore::sortedProviders() const {
    // Labels compare by the system locale without regard to case; the stable sort keeps the
    // m_providers order for entries equal in priority and label. For example, an "auth_required"
    // Zeta sorts before a "ready" Alpha.
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::vector<ProviderInstallation> sorted = m_providers;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [&collator](const ProviderInstallation& a, const ProviderInstallation& b) {
                         const int left = sortPriority(a.health);
                         const int right = sortPriority(b.health);
                         if (left != right) {
                             return left < right;
                         }
                         return collator.compare(a.displayLabel, b.displayLabel) < 0;
                     });
    return sorted;
}

QCoro::Task<void> SetupStore::refreshProviders() {
    if (!m_machine) {
        co_return;
    }
    // Copied so both requests use one machine even if m_machine changes during the awaits.
    const MachineView machine = *m_machine;
    const std::shared_ptr<HostedAPI> api = m_env.api;
    const QPointer<SetupStore> self(this);
    // Answers for a session that has ended since are dropped.
    const std::uint64_t session = sessionMark();
    // The list is written only while stillFresh holds for this mark, which lets recheckProviders
    // keep loads sent before its re-checks ended from being shown.
    const std::uint64_t providersMark = freshMark(Fresh::providers);
    try {
        const QString path = machinePath(machine);
        std::vector<ProviderInstallation> providers =
            co_await api->get<std::vector<ProviderInstallation>>(path + QStringLiteral("/providers"), {}, true, 20);
        if (!self || !answerCounts(session)) co_return;
        if (stillFresh(Fresh::providers, providersMark)) {
            setProviders(std::move(providers));
        }
        // Taken before the telemetry request, so applyOps can tell whether a keep-awake action
        // finished while it was pending.
        const std::uint64_t keepAwakeMark = freshMark(Fresh::keepAwake);
        MachineOpsView ops = co_await api->get<MachineOpsView>(path + QStringLiteral("/telemetry"), {}, true, 20);
        if (!self || !answerCounts(session)) co_return;
        applyOps(std::move(ops), keepAwakeMark);
        clearError(StoreArea::providers);
    } catch (...) {
        if (!self || !answerCounts(session, std::current_exception())) co_return;
        // The last argument tells handle whether a provider list is already shown.
        handle(std::current_exception(), StoreArea::providers, !m_providers.empty());
    }
}

void SetupStore::applyOps(MachineOpsView view, std::optional<std::uint64_t> keepAwakeMark) {
    const std::optional<MachineOpsView> previous = m_ops;
    // Needs both a mark and an earlier view; when the mark is stale the previous keepAwake value
    // replaces the fetched one.
    if (keepAwakeMark && previous && !stillFresh(Fresh::keepAwake, *keepAwakeMark)) {
        // Kept awake or stopped since the view was asked for: the action's answer is newer.
        view.keepAwake = previous->keepAwake;
    }
    setOps(view);
    if (!previous) {
        // The first view after a time without one: nothing was pending that could complete.
        return;
    }
    // A toast goes up only for a provider authenticated now that, in the previous view, had a
    // challenge or an expired state; providers new to this view are skipped.
    for (const ProviderAuthView& provider : view.providers) {
        if (provider.state.status != QLatin1String("authenticated")) {
            continue;
        }
        const auto before = std::find_if(previous->providers.cbegin(), previous->providers.cend(),
                                         [&provider](const ProviderAuthView& entry) {
                                             return entry.providerInstallationId == provider.providerInstallationId;
                                         });
        if (before == previous->providers.cend()) {
            continue;
        }
        if (before->challenge || before->state.status == QLatin1String("expired")) {
            setToast(VTToastMessage(provider.displayLabel + QStringLiteral(" is signed in on ") + macName(),
                                    QStringLiteral("key.horizontal"), VTRole::success));
        }
    }
}

QCoro::Task<void> SetupStore::recheckProviders() {
    // With nothing loaded there is nothing to re-check, so this only loads.
    if (m_providers.empty()) {
        co_await refreshProviders();
        co_return;
    }
    // Ids are copied first because m_providers can be replaced while the requests are awaited.
    std::vector<QString> ids;
    ids.reserve(m_providers.size());
    for (const ProviderInstallation& installation : m_providers) {
        ids.push_back(installation.id);
    }

    Action action(this, StoreActivity::refreshProviders, StoreArea::providers);
    if (!action) co_return;
    try {
        const std::shared_ptr<HostedAPI> api = m_env.api;
        std::size_t failures = 0;
        std::exception_ptr lastFailure;
        // One at a time: this Mac re-checks each provider in turn.
        for (const QString& id : ids) {
            try {
                co_await api->send(QStringLiteral("POST"),
                                   QStringLiteral("/v1/provider-installations/") + pathSegment(id) +
                                       QStringLiteral("/refresh"),
                                   {}, JSONValue(JSONValue::Object{}), true, std::nullopt, std::nullopt, true, 60);
            } catch (...) {
                // A failed re-check is counted and the loop goes on to the next provider.
                ++failures;
                lastFailure = std::current_exception();
            }
            if (!action) co_return;
        }
        // Loads sent before the re-checks ended show the providers as they were.
        actionDone(Fresh::providers);
        co_await refreshProviders();
        if (!action) co_return;
        // An error is reported only when every re-check failed, and then it is the last one: with
        // three providers and two failures nothing is reported; with three, the third failure goes
        // to action.fail.
        if (failures == ids.size()) {
            std::rethrow_exception(lastFailure);
        }
    } catch (...) {
        action.fail(std::current_exception());
    }
}

} // namespace veltrune
