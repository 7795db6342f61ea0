// Weak stand-ins for the store operations that the connect and sharing flows call but other
// flows define (start-up, navigation, sign-out). They do what those operations are meant to
// do, as far as these tests look at it. Being weak, they give way wherever the real operation
// is linked into the test, so the tests run against the real ones once they exist.

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/KeyValueStore.h"
#include "hosted/client/PathSegment.h"
#include "hosted/local/AgentControlling.h"
#include "hosted/local/RuntimeInstalling.h"
#include "hosted/store/SetupStore.h"

#include <algorithm>

namespace veltrune {

// When no install is needed, any earlier set-up failure is still cleared before returning.
[[gnu::weak]] QCoro::Task<void> SetupStore::installRuntimeIfNeeded() {
    if (!m_env.runtime->needsInstall()) {
        setSetUpFailure(std::nullopt);
        co_return;
    }
    std::exception_ptr failure;
    try {
        co_await m_env.runtime->install();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure) {
        setSetUpFailure(std::nullopt);
        co_return;
    }
    // The shown failure keeps the error's own body under a fixed title with a try-again fix. The
    // rethrown agent error carries that body, or the title when there is no body.
    const ErrorCopy copy = HostedError::from(failure).copy(computerName);
    setSetUpFailure(ErrorCopy{QStringLiteral("Veltrune couldn't finish setting up this Mac."), copy.body,
                              ErrorCopy::Fix::tryAgain, QStringLiteral("setup_failed"), false});
    throw HostedError::agent(copy.body.value_or(copy.title));
}

[[gnu::weak]] QCoro::Task<void> SetupStore::refreshLocal() {
    // The QPointer notices a store destroyed while the call was suspended, and after that nothing
    // is written.
    const QPointer<SetupStore> self(this);
    try {
        const LocalAgentStatus status = co_await m_env.agent->run(QStringLiteral("status"));
        if (!self) {
            co_return;
        }
        setLocal(status);
        clearError(StoreArea::service);
    } catch (...) {
        if (self) {
            const ErrorCopy copy = HostedError::from(std::current_exception()).copy(computerName);
            // A failed status read records the error under the service area and leaves the
            // previous local status in place.
            edit(m_errors, [&copy](QHash<StoreArea, ErrorCopy>& errors) { errors.insert(StoreArea::service, copy); });
        }
    }
}

[[gnu::weak]] QCoro::Task<void> SetupStore::refreshHosted() {
    const QPointer<SetupStore> self(this);
    try {
        const QByteArray answer = co_await m_env.api->send(QStringLiteral("GET"), QStringLiteral("/v1/machines"),
                                                           std::vector<URLQueryItem>(), std::nullopt, true,
                                                           std::nullopt, std::nullopt, true, 20);
        if (!self) {
            co_return;
        }
        const auto machines = HostedAPI::decode<std::vector<MachineView>>(answer);
        std::optional<MachineView> mine;
        // Only an entry with the local agent's machineId that is not marked removed counts as this
        // computer's. For example, the id listed with availability "removed" leaves mine empty.
        if (m_local && m_local->machineId) {
            const auto found = std::find_if(machines.begin(), machines.end(), [this](const MachineView& machine) {
                return machine.id == *m_local->machineId && machine.availability != QStringLiteral("removed");
            });
            if (found != machines.end()) {
                mine = *found;
            }
        }
        setMachine(mine);
        // Without a machine, the ops and the providers tied to it are cleared as well.
        if (!mine) {
            setOps(std::nullopt);
            setProviders({});
        }
        clearError(StoreArea::general);
    } catch (...) {
        if (self) {
            handle(std::current_exception(), StoreArea::general, true);
        }
    }
}

[[gnu::weak]] void SetupStore::markCompleted(SetupStep step) {
    // A step already present returns early, so the persisted text is rewritten only when the set
    // grows.
    if (m_completed.contains(step)) {
        return;
    }
    edit(m_completed, [step](QSet<SetupStep>& completed) { completed.insert(step); });
    QList<int> raw;
    for (const SetupStep member : m_completed) {
        raw.append(static_cast<int>(member));
    }
    // Sorting makes the persisted text independent of the set's iteration order. For example,
    // welcome and account give "0,1".
    std::sort(raw.begin(), raw.end());
    QStringList texts;
    for (const int value : raw) {
        texts.append(QString::number(value));
    }
    m_env.defaults->setText(texts.join(QLatin1Char(',')), QStringLiteral("veltrune.setup.completed"));
}

[[gnu::weak]] bool SetupStore::enrolled() const {
    // With no user the id is empty, so an enrolled agent that reports an owner does not count.
    const std::optional<QString> userId = m_user ? std::optional(m_user->id) : std::nullopt;
    return m_local && m_local->enrolled && m_local->ownerId == userId;
}

[[gnu::weak]] QCoro::Task<void> SetupStore::removeMachine(MachineView machine) {
    // The id is escaped as one path segment, and the body sends the revision the caller last saw,
    // with a fresh key for each call.
    const QString path = QStringLiteral("/v1/machines/") + pathSegment(machine.id);
    const JSONValue body = JSONValue::object({{QStringLiteral("expectedRevision"), machine.revision}});
    co_await m_env.api->send(QStringLiteral("DELETE"), path, std::vector<URLQueryItem>(), body, true, freshKey(),
                             std::nullopt, true, 20);
}

} // namespace veltrune
