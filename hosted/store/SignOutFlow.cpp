#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/PathSegment.h"
#include "hosted/local/AgentControlling.h"

namespace veltrune {

// Signing out of this Mac: the hosted record of this Mac goes, the session ends at the
// service, the local agent service drops its enrollment and the saved session is forgotten;
// then the store goes back to the signed-out wizard. A step that fails stops the sign-out
// where it is; the steps already done stay done.

namespace {

constexpr double signOutRequestTimeout = 20;
// How long a sign-out waits for a connect or reissue still running before it unenrolls.
constexpr double enrollRunWaitSeconds = 30;

JSONValue revisionBody(const QString& revision) {
    return JSONValue::object({{QStringLiteral("expectedRevision"), revision}});
}

} // namespace

QCoro::Task<void> SetupStore::removeMachine(MachineView machine) {
    const std::shared_ptr<HostedAPI> api = m_env.api;
    const QString path = QStringLiteral("/v1/machines/") + pathSegment(machine.id);
    const JSONValue body = revisionBody(machine.revision);
    co_await api->send(QStringLiteral("DELETE"), path, {}, body, true, freshKey(), std::nullopt, true, signOutRequestTimeout);
}

QCoro::Task<void> SetupStore::signOut() {
    Action action(this, StoreActivity::signOut, StoreArea::account);
    if (!action) {
        co_return;
    }

    const std::shared_ptr<HostedAPI> api = m_env.api;
    const std::shared_ptr<AgentControlling> agent = m_env.agent;
    try {
        if (m_machine) {
            try {
                co_await removeMachine(*m_machine);
            } catch (const HostedError& error) {
                // Already gone is as good as removed.
                if (error.status() != 404) {
                    throw;
                }
            }
            if (!action) {
                co_return;
            }
        }

        // From here on the session may end at the service at any moment: other requests that
        // meet the ended session are this sign-out's doing, until it has finished here.
        m_endingSessionHere = true;
        try {
            co_await api->send(QStringLiteral("POST"), QStringLiteral("/v1/account/logout"), {},
                               JSONValue(JSONValue::Object{}), true, std::nullopt, std::nullopt, false, signOutRequestTimeout);
        } catch (const HostedError& error) {
            // A session the service no longer knows, or none left here, is ended already.
            if (error.status() != 401 && !error.is<HostedError::SignedOut>()) {
                throw;
            }
        }
        if (!action) {
            co_return;
        }

        // The session is over at the service. A connect or reissue still running stops
        // publishing; its agent command in flight finishes first (bounded), so that an
        // "enroll" with the dead session's token never lands after the "unenroll" below. An
        // "enroll" that outlasts the wait is undone by its own run once it ends.
        ++m_signOuts;
        co_await enrollRunEnded(enrollRunWaitSeconds);
        if (!action) {
            co_return;
        }
        ++m_signOutsPastWait;

        // Whether or not this Mac was enrolled, and whether or not the agent answers.
        std::optional<LocalAgentStatus> local;
        try {
            local = co_await agent->run(QStringLiteral("unenroll"));
        } catch (...) {
            local.reset();
        }
        if (!action) {
            co_return;
        }
        setLocal(std::move(local));
        actionDone(Fresh::local);
        setUser(std::nullopt);

        try {
            api->forget();
        } catch (...) {
            // The keychain kept the saved session, but the service has ended it: end it here as
            // well, so neither this run nor the next launch shows an account that is signed out,
            // and show why the keychain still holds it.
            api->abandon();
            resetAccountState();
            throw;
        }
        resetAccountState();
        setToast(VTToastMessage(QStringLiteral("Signed out. This Mac is no longer shared."),
                                QStringLiteral("rectangle.portrait.and.arrow.right"), VTRole::info));
    } catch (...) {
        if (action) {
            m_endingSessionHere = false;
        }
        action.fail(std::current_exception());
        co_return;
    }
    m_endingSessionHere = false;
}

QCoro::Task<void> SetupStore::enrollRunEnded(double seconds) {
    if (!isBusy(StoreActivity::enroll)) {
        co_return;
    }
    co_await runEnded(m_enrollRunEnded, seconds);
}

QCoro::Task<void> SetupStore::runEnded(CancelToken run, double seconds) {
    if (run.isCancelled()) {
        co_return;
    }
    // The run fires its token when it ends, which ends the sleep at once.
    const Environment::Sleep sleep = m_env.sleep;
    try {
        co_await sleep(seconds, run);
    } catch (...) {
    }
}

void SetupStore::resetAccountState() {
    if (m_confirmationTask) {
        m_confirmationTask->cancel();
    }
    setUser(std::nullopt);
    setMachine(std::nullopt);
    setOps(std::nullopt);
    setProviders({});
    setDevices(std::nullopt);
    setSecurity(std::nullopt);
    setSetupCommands({});
    setMintedCommand(std::nullopt);
    setNotificationSettings(std::nullopt);
    hidePairing();
    setPairing(PairingState{});
    setEnrollment(EnrollmentState::idle());
    // The e-mail address stays, so the sign-in form shows the last one.
    setPassword(QString());
    setEmailConfirmed(false);
    resetSetupProgress(false);
    setAccountMode(AccountMode::signIn);
    setAccountStage(AccountStage::form());
    setPhase(AppPhase::setup);
    setStep(SetupStep::account);
}

} // namespace veltrune
