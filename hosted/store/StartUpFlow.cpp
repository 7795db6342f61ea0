#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/KeyValueStore.h"
#include "hosted/client/PathSegment.h"
#include "hosted/local/AgentControlling.h"
#include "hosted/local/RuntimeInstalling.h"
#include "hosted/records/HostedHealth.h"
#include "hosted/store/LoginItemControlling.h"
#include "hosted/store/SetupFlow.h"

#include <QPromise>

#include <QCoroFuture>

namespace veltrune {

// Start-up, the periodic refresh and the refreshes other flows call after a change, and the
// single-flight installation of the agent service that ships with the app.

namespace {

const QString finishedKey = QStringLiteral("veltrune.setup.finished");
// The recovery helper's job.
const QString sentinelLabel = QStringLiteral("com.veltrune.sentinel");
const QString get = QStringLiteral("GET");

constexpr double refreshInterval = 15.0;
constexpr double healthTimeout = 10;
constexpr double hostedTimeout = 20;

// The connection state a failed health check leaves: an answer of any kind means the service
// is there, unless it answered with a server error.
ConnectionState connectionAfter(const HostedError& error) {
    if (const auto* refused = std::get_if<HostedError::Problem>(&error.value())) {
        return refused->problem.status >= 500 ? ConnectionState::unreachable : ConnectionState::online;
    }
    if (error.is<HostedError::Offline>()) {
        return ConnectionState::offline;
    }
    if (error.is<HostedError::Unreachable>()) {
        return ConnectionState::unreachable;
    }
    return ConnectionState::online;
}

} // namespace

// ---- Start-up --------------------------------------------------------------------------------

QCoro::Task<void> SetupStore::start() {
    // Start-up happens once; a call while an earlier one is suspended does nothing either.
    if (m_phase != AppPhase::launching || m_starting) {
        co_return;
    }
    QPointer<SetupStore> self(this);
    m_starting = true;
    struct Starting {
        QPointer<SetupStore> store;
        ~Starting() {
            if (store) {
                store->m_starting = false;
            }
        }
    } starting{self};

    try {
        if (const std::optional<HostedSession> session = m_env.api->restore()) {
            setUser(session->user);
            setEmail(session->user.email);
        }
    } catch (...) {
        // The saved session stays where it is; the user signs in again.
        setSessionUnreadable(true);
    }

    // Installed after the restore, so the restore itself is never taken for a session change.
    m_env.api->onSessionChange = [self](const std::optional<HostedSession>& session) {
        if (!self || session || !self->m_user || self->m_activities.contains(StoreActivity::signOut) ||
            self->m_activities.contains(StoreActivity::stopSharing)) {
            return;
        }
        self->sessionEnded(false);
    };

    const std::function<QCoro::Task<bool>()> relocate = m_env.relocate;
    if (co_await relocate()) {
        // The app is moving itself and relaunches: this run ends in the launching phase.
        co_return;
    }
    if (!self) {
        co_return;
    }
    try {
        co_await installRuntimeIfNeeded();
    } catch (...) {
        // setUpFailure shows it.
    }
    if (!self) {
        co_return;
    }
    co_await refreshLocal();
    if (!self) {
        co_return;
    }
    co_await refreshHostedHealth();
    if (!self) {
        co_return;
    }
    if (m_user) {
        co_await refreshHosted();
        if (!self) {
            co_return;
        }
    }

    const bool isEnrolled = enrolled();
    const SetupFlow::Resumed resumed = SetupFlow::resume(m_user.has_value(), isEnrolled,
                                                         m_env.defaults->flag(finishedKey), m_completed,
                                                         m_everSignedIn);
    if (!m_user && m_everSignedIn) {
        setAccountMode(AccountMode::signIn);
    }
    if (isEnrolled) {
        setEnrollment(EnrollmentState::connected());
    }
    setPhase(resumed.phase);
    if (resumed.phase == AppPhase::dashboard && resumed.step == SetupStep::done) {
        setStep(SetupStep::done);
    } else {
        go(resumed.step);
    }
}

// ---- The periodic refresh ----------------------------------------------------------------------

QCoro::Task<void> SetupStore::runRefreshLoop(CancelToken token) {
    QPointer<SetupStore> self(this);
    const Environment::Sleep sleep = m_env.sleep;
    while (!token.isCancelled()) {
        try {
            co_await sleep(refreshInterval, token);
        } catch (...) {
            // Cancelled while waiting: the loop ends without a last refresh.
            co_return;
        }
        if (!self) {
            co_return;
        }
        co_await refresh();
        if (!self) {
            co_return;
        }
    }
}

QCoro::Task<void> SetupStore::refresh() {
    QPointer<SetupStore> self(this);
    co_await refreshLocal();
    if (!self) {
        co_return;
    }
    co_await refreshHostedHealth();
    if (!self) {
        co_return;
    }
    if (!m_user) {
        setLastUpdated(m_env.now());
        co_return;
    }
    co_await refreshHosted();
    if (!self) {
        co_return;
    }
    if (m_pairing.visible) {
        // Renews a code that is about to run out, then follows the pairing's progress.
        co_await rotatePairing(false);
        if (!self) {
            co_return;
        }
        co_await checkPairing();
        if (!self) {
            co_return;
        }
    }
    if (m_mintedCommand && mintedCommandState() == QStringLiteral("pending")) {
        // Shows when the command just created has been used.
        co_await loadSetupCommands();
        if (!self) {
            co_return;
        }
    }
    setLastUpdated(m_env.now());
}

QCoro::Task<void> SetupStore::refreshLocal() {
    QPointer<SetupStore> self(this);
    const std::shared_ptr<AgentControlling> agent = m_env.agent;
    const std::uint64_t fresh = freshMark(Fresh::local);
    try {
        LocalAgentStatus status = co_await agent->run(QStringLiteral("status"));
        if (!self) {
            co_return;
        }
        // A command that changed the service since "status" was asked answered with newer news.
        if (stillFresh(Fresh::local, fresh)) {
            setLocal(std::move(status));
        }
        clearError(StoreArea::service);
    } catch (...) {
        if (!self) {
            co_return;
        }
        // Not the failure handling: a missing or stopped agent says nothing about the
        // connection or the session, and its newest failure always replaces the last.
        const ErrorCopy copy = HostedError::from(std::current_exception()).copy(computerName);
        edit(m_errors, [&copy](QHash<StoreArea, ErrorCopy>& errors) { errors.insert(StoreArea::service, copy); });
    }
    std::optional<LocalAgentHealth> health = co_await agent->health();
    if (!self) {
        co_return;
    }
    setAgentHealth(std::move(health));
    const LocalJobState helper = co_await agent->job(sentinelLabel);
    if (!self) {
        co_return;
    }
    setHelperJob(helper);
    setLoginItemState(m_env.loginItem->state());
}

QCoro::Task<void> SetupStore::refreshHostedHealth() {
    QPointer<SetupStore> self(this);
    const std::shared_ptr<HostedAPI> api = m_env.api;
    try {
        const QByteArray answer = co_await api->send(get, QStringLiteral("/health"), {}, std::nullopt, false,
                                                     std::nullopt, std::nullopt, true, healthTimeout);
        const HostedHealth health = HostedAPI::decode<HostedHealth>(answer);
        if (!self) {
            co_return;
        }
        setConnection(health.ok ? ConnectionState::online : ConnectionState::unreachable);
        setSignUpAvailable(health.emailDeliveryConfigured);
    } catch (...) {
        if (!self) {
            co_return;
        }
        // Only the connection state tells; sign-up availability keeps its last known value.
        setConnection(connectionAfter(HostedError::from(std::current_exception())));
    }
}

QCoro::Task<void> SetupStore::refreshHosted() {
    QPointer<SetupStore> self(this);
    const std::shared_ptr<HostedAPI> api = m_env.api;
    // Answers for a session that has ended since are dropped.
    const std::uint64_t session = sessionMark();
    try {
        const std::vector<MachineView> machines =
            co_await api->get<std::vector<MachineView>>(QStringLiteral("/v1/machines"), {}, true, hostedTimeout);
        if (!self || !answerCounts(session)) {
            co_return;
        }
        std::optional<MachineView> mine;
        if (m_local && m_local->machineId) {
            for (const MachineView& machine : machines) {
                if (machine.id == *m_local->machineId && machine.availability != QStringLiteral("removed")) {
                    mine = machine;
                    break;
                }
            }
        }
        setMachine(mine);
        if (!mine) {
            setOps(std::nullopt);
            setProviders({});
            clearError(StoreArea::general);
            co_return;
        }
        const QString machinePath = QStringLiteral("/v1/machines/") + pathSegment(mine->id);
        const std::uint64_t keepAwakeMark = freshMark(Fresh::keepAwake);
        MachineOpsView ops =
            co_await api->get<MachineOpsView>(machinePath + QStringLiteral("/telemetry"), {}, true, hostedTimeout);
        if (!self || !answerCounts(session)) {
            co_return;
        }
        applyOps(std::move(ops), keepAwakeMark);
        const std::uint64_t providersMark = freshMark(Fresh::providers);
        std::vector<ProviderInstallation> providers = co_await api->get<std::vector<ProviderInstallation>>(
            machinePath + QStringLiteral("/providers"), {}, true, hostedTimeout);
        if (!self || !answerCounts(session)) {
            co_return;
        }
        if (stillFresh(Fresh::providers, providersMark)) {
            setProviders(std::move(providers));
        }
        clearError(StoreArea::general);
    } catch (...) {
        if (self && answerCounts(session, std::current_exception())) {
            handle(std::current_exception(), StoreArea::general, true);
        }
    }
}

// ---- The shipped agent service ---------------------------------------------------------------

QCoro::Task<void> SetupStore::installRuntimeIfNeeded() {
    if (m_setUpTask && !m_setUpTask->isFinished()) {
        // Joins the installation under way; its starter clears setUpTask.
        const QFuture<void> running = *m_setUpTask;
        co_await running;
        co_return;
    }
    if (!m_env.runtime->needsInstall()) {
        setSetUpFailure(std::nullopt);
        co_return;
    }
    QPointer<SetupStore> self(this);
    QPromise<void> promise;
    promise.start();
    m_setUpTask = promise.future();
    std::exception_ptr failure;
    try {
        co_await performSetUp();
    } catch (...) {
        failure = std::current_exception();
        promise.setException(failure);
    }
    promise.finish();
    if (self) {
        self->m_setUpTask.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> SetupStore::performSetUp() {
    QPointer<SetupStore> self(this);
    // No busy check and no error area: the single flight comes from setUpTask.
    edit(m_activities, [](QSet<StoreActivity>& activities) { activities.insert(StoreActivity::setUpMac); });
    const std::shared_ptr<RuntimeInstalling> runtime = m_env.runtime;
    std::exception_ptr failure;
    try {
        co_await runtime->install();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        if (failure) {
            std::rethrow_exception(failure);
        }
        co_return;
    }
    const ErrorCopy converted = failure ? HostedError::from(failure).copy(computerName) : ErrorCopy{};
    std::optional<ErrorCopy> shown;
    if (failure) {
        shown = ErrorCopy{QStringLiteral("Veltrune couldn't finish setting up this Mac."), converted.body,
                          ErrorCopy::Fix::tryAgain, QStringLiteral("setup_failed"), false};
    }
    setSetUpFailure(shown);
    edit(m_activities, [](QSet<StoreActivity>& activities) { activities.remove(StoreActivity::setUpMac); });
    if (failure) {
        throw HostedError::agent(converted.body.value_or(converted.title));
    }
}

QCoro::Task<void> SetupStore::setUpThisMac() {
    try {
        co_await installRuntimeIfNeeded();
    } catch (...) {
        // setUpFailure and the busy set tell the outcome.
    }
}

} // namespace veltrune
