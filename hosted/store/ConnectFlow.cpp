#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/local/AgentControlling.h"
#include "hosted/store/ConnectFlowSteps.h"

namespace veltrune {

namespace {

// The run outlived the session it started under: it stops where it is and shows nothing.
struct SessionMoved {};

} // namespace

// Connecting reports through `enrollment`, not the error table: the screens show progress,
// success or the failure's copy from that one value.
//
// Every wait may outlast the session it began under (a sign-out, another account adopted):
// from then on the run publishes and persists nothing, and a sign-out waits for it to end
// before it unenrolls, so the agent's last command is never this run's late "enroll".
QCoro::Task<void> SetupStore::connectThisMac() {
    if (!m_user || m_enrollment.is<EnrollmentState::Working>()) {
        co_return;
    }
    const QPointer<SetupStore> self(this);
    const RunMark mark = runMark();
    setEnrollment(EnrollmentState::working());
    clearError(StoreArea::enrollment);
    // No busy test: the `working` guard above keeps two runs (or a run and a reissue) apart.
    edit(m_activities, [](QSet<StoreActivity>& activities) { activities.insert(StoreActivity::enroll); });
    const CancelToken run = beginEnrollRun();
    const auto holds = [this, mark] {
        switch (standing(mark)) {
        case RunStanding::holds:
            return;
        case RunStanding::ended:
            throw HostedError::signedOut();
        case RunStanding::moved:
            throw SessionMoved();
        }
    };

    std::exception_ptr failure;
    bool moved = false;
    // The service was being taken down and enrolled afresh when the failure came.
    bool replacing = false;
    try {
        co_await installRuntimeIfNeeded();
        if (!self) {
            endEnrollRun(run);
            co_return;
        }
        holds();
        LocalAgentStatus status = co_await m_env.agent->run(QStringLiteral("status"));
        if (!self) {
            endEnrollRun(run);
            co_return;
        }
        holds();
        if (!status.installed) {
            throw HostedError::agentMissing();
        }
        const std::vector<MachineView> machines = co_await connectflow::listMachines(m_env.api);
        if (!self) {
            endEnrollRun(run);
            co_return;
        }
        holds();
        // The user as of now: a sign-out meanwhile leaves nobody to own the enrollment.
        if (connectflow::enrollmentHolds(status, machines, m_user)) {
            if (!status.loaded) {
                status = co_await m_env.agent->run(QStringLiteral("start"));
                if (!self) {
                    endEnrollRun(run);
                    co_return;
                }
                holds();
            }
            setLocal(status);
        } else {
            replacing = true;
            if (status.loaded) {
                status = co_await m_env.agent->run(QStringLiteral("stop"));
                if (!self) {
                    endEnrollRun(run);
                    co_return;
                }
                holds();
            }
            if (status.enrolled) {
                status = co_await m_env.agent->run(QStringLiteral("unenroll"));
                if (!self) {
                    endEnrollRun(run);
                    co_return;
                }
                holds();
            }
            const QString token = co_await m_env.api->currentAccessToken();
            if (!self) {
                endEnrollRun(run);
                co_return;
            }
            holds();
            // The token goes on standard input only, never on the command line.
            const QByteArray input = connectflow::agentInput(JSONValue::object({{QStringLiteral("accessToken"), token}}));
            const QStringList arguments(m_env.macName);
            status = co_await m_env.agent->run(QStringLiteral("enroll"), arguments, input);
            if (!self) {
                endEnrollRun(run);
                co_return;
            }
            holds();
            if (!status.enrolled) {
                // The agent answered, but holds no enrollment: that is a failed enrollment.
                throw HostedError::agent(connectflow::notEnrolled());
            }
            setLocal(status);
        }
        co_await refreshHosted();
        if (!self) {
            endEnrollRun(run);
            co_return;
        }
        holds();
        setEnrollment(EnrollmentState::connected());
        markCompleted(SetupStep::thisMac);
    } catch (const SessionMoved&) {
        moved = true;
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        const HostedError error = HostedError::from(failure);
        // After a sign-out or another account's sign-in, the failure is no one's to see.
        moved = standing(mark) == RunStanding::moved;
        if (!moved) {
            if (error.is<HostedError::SignedOut>()) {
                sessionEnded(true);
            }
            if (replacing) {
                // "stop", "unenroll" or a refused "enroll" may have run: show what the service
                // holds now rather than the running, enrolled service of before.
                co_await refreshLocal();
                if (!self) {
                    endEnrollRun(run);
                    co_return;
                }
            }
            setEnrollment(EnrollmentState::failed(m_setUpFailure ? ErrorCopy(*m_setUpFailure)
                                                                 : error.copy(computerName)));
        }
    }
    if (moved && m_enrollment.is<EnrollmentState::Working>()) {
        // Nothing of this run stays; the next one may start.
        setEnrollment(EnrollmentState::idle());
    }
    edit(m_activities, [](QSet<StoreActivity>& activities) { activities.remove(StoreActivity::enroll); });
    endEnrollRun(run);
}

} // namespace veltrune
