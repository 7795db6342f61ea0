#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/local/AgentControlling.h"
#include "hosted/store/ConnectFlowSteps.h"

namespace veltrune {

// Connecting reports through `enrollment`, not the error table: the screens show progress,
// success or the failure's copy from that one value.
QCoro::Task<void> SetupStore::connectThisMac() {
    if (!m_user || m_enrollment.is<EnrollmentState::Working>()) {
        co_return;
    }
    const QPointer<SetupStore> self(this);
    setEnrollment(EnrollmentState::working());
    clearError(StoreArea::enrollment);
    // No busy test: the `working` guard above keeps two runs (or a run and a reissue) apart.
    edit(m_activities, [](QSet<StoreActivity>& activities) { activities.insert(StoreActivity::enroll); });

    std::exception_ptr failure;
    // The service was being taken down and enrolled afresh when the failure came.
    bool replacing = false;
    try {
        co_await installRuntimeIfNeeded();
        if (!self) {
            co_return;
        }
        LocalAgentStatus status = co_await m_env.agent->run(QStringLiteral("status"));
        if (!self) {
            co_return;
        }
        if (!status.installed) {
            throw HostedError::agentMissing();
        }
        const std::vector<MachineView> machines = co_await connectflow::listMachines(m_env.api);
        if (!self) {
            co_return;
        }
        // The user as of now: a sign-out meanwhile leaves nobody to own the enrollment.
        if (connectflow::enrollmentHolds(status, machines, m_user)) {
            if (!status.loaded) {
                status = co_await m_env.agent->run(QStringLiteral("start"));
                if (!self) {
                    co_return;
                }
            }
            setLocal(status);
        } else {
            replacing = true;
            if (status.loaded) {
                status = co_await m_env.agent->run(QStringLiteral("stop"));
                if (!self) {
                    co_return;
                }
            }
            if (status.enrolled) {
                status = co_await m_env.agent->run(QStringLiteral("unenroll"));
                if (!self) {
                    co_return;
                }
            }
            const QString token = co_await m_env.api->currentAccessToken();
            if (!self) {
                co_return;
            }
            // The token goes on standard input only, never on the command line.
            const QByteArray input = connectflow::agentInput(JSONValue::object({{QStringLiteral("accessToken"), token}}));
            const QStringList arguments(m_env.macName);
            status = co_await m_env.agent->run(QStringLiteral("enroll"), arguments, input);
            if (!self) {
                co_return;
            }
            setLocal(status);
        }
        co_await refreshHosted();
        if (!self) {
            co_return;
        }
        setEnrollment(EnrollmentState::connected());
        markCompleted(SetupStep::thisMac);
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        const HostedError error = HostedError::from(failure);
        if (error.is<HostedError::SignedOut>()) {
            sessionEnded(true);
        }
        if (replacing) {
            // "stop" or "unenroll" may have run: show what the service holds now rather than
            // the running, enrolled service of before.
            co_await refreshLocal();
            if (!self) {
                co_return;
            }
        }
        setEnrollment(EnrollmentState::failed(m_setUpFailure ? ErrorCopy(*m_setUpFailure)
                                                             : error.copy(computerName)));
    }
    edit(m_activities, [](QSet<StoreActivity>& activities) { activities.remove(StoreActivity::enroll); });
}

} // namespace veltrune
