#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/local/AgentControlling.h"
#include "hosted/store/ConnectFlowSteps.h"

namespace veltrune {

// What one pass of connecting has done so far.
struct ConnectPass {
    // The service was being taken down and enrolled afresh.
    bool replacing = false;
};

namespace {

// The pass outlived the session it started under: it stops where it is and shows nothing.
struct SessionMoved {
    // Another account signed in (rather than the user signing out).
    bool otherUser = false;
};

// The store went away while the pass waited.
struct StoreGone {};

// How long a run waits for the one before it (which a sign-out left behind) to end: longer
// than the agent's commands may take.
constexpr double earlierRunWaitSeconds = 300;

} // namespace

// Connecting reports through `enrollment`, not the error table: the screens show progress,
// success or the failure's copy from that one value. A run ends in `connected` or `failed`
// while someone is signed in.
//
// Every wait may outlast the session it began under:
// * a newer session of the same user (a second sign-in of the same person) carries the run on;
// * another account's session ends the pass, and the run starts over for that account (the new
//   pass replaces whatever enrollment the old one left);
// * a sign-out ends the run: it publishes and persists nothing, and the sign-out waits for it
//   to end before it unenrolls, so the agent's last command is never this run's late "enroll".
//   An "enroll" that outlasts the sign-out's wait is undone by the run itself once it ends.
QCoro::Task<void> SetupStore::connectThisMac() {
    if (!m_user || m_enrollment.is<EnrollmentState::Working>()) {
        co_return;
    }
    const QPointer<SetupStore> self(this);
    setEnrollment(EnrollmentState::working());
    clearError(StoreArea::enrollment);
    // No busy test: the `working` guard above keeps two runs (or a run and a reissue) apart.
    edit(m_activities, [](QSet<StoreActivity>& activities) { activities.insert(StoreActivity::enroll); });
    const CancelToken earlier = m_enrollRunEnded;
    const CancelToken run = beginEnrollRun();
    const std::uint64_t number = m_enrollRuns;
    // A run that a sign-out left behind may still hold an agent command: its commands end
    // before this run's begin.
    co_await runEnded(earlier, earlierRunWaitSeconds);
    if (!self) {
        endEnrollRun(run);
        co_return;
    }

    std::exception_ptr failure;
    bool replacing = false;
    bool signedOut = false;
    for (;;) {
        const RunMark mark = runMark();
        const auto pass = std::make_shared<ConnectPass>();
        try {
            co_await connectPass(mark, pass);
            break;
        } catch (const StoreGone&) {
            endEnrollRun(run);
            co_return;
        } catch (const SessionMoved& moved) {
            if (moved.otherUser) {
                continue;
            }
            signedOut = true;
            break;
        } catch (...) {
            // After a sign-out or another account's sign-in, the failure is no one's to see.
            const RunStanding now = standing(mark);
            if (now == RunStanding::otherUser) {
                continue;
            }
            if (now == RunStanding::moved) {
                signedOut = true;
                break;
            }
            failure = std::current_exception();
            replacing = pass->replacing;
            break;
        }
    }

    if (failure) {
        const HostedError error = HostedError::from(failure);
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
        setEnrollment(
            EnrollmentState::failed(m_setUpFailure ? ErrorCopy(*m_setUpFailure) : error.copy(computerName)));
    }
    // A newer run (after the sign-out reset `enrollment`) owns the state and the busy mark.
    const bool owns = number == m_enrollRuns;
    if (signedOut && owns && m_enrollment.is<EnrollmentState::Working>()) {
        // Nothing of this run stays; the next one may start.
        setEnrollment(EnrollmentState::idle());
    }
    if (owns) {
        edit(m_activities, [](QSet<StoreActivity>& activities) { activities.remove(StoreActivity::enroll); });
    }
    endEnrollRun(run);
}

QCoro::Task<void> SetupStore::connectPass(RunMark mark, std::shared_ptr<ConnectPass> pass) {
    const QPointer<SetupStore> self(this);
    const std::shared_ptr<AgentControlling> agent = m_env.agent;
    const auto holds = [this, &self, mark] {
        if (!self) {
            throw StoreGone();
        }
        switch (standing(mark)) {
        case RunStanding::holds:
            return;
        case RunStanding::ended:
            throw HostedError::signedOut();
        case RunStanding::moved:
            throw SessionMoved{false};
        case RunStanding::otherUser:
            throw SessionMoved{true};
        }
    };

    co_await installRuntimeIfNeeded();
    holds();
    LocalAgentStatus status = co_await agent->run(QStringLiteral("status"));
    holds();
    if (!status.installed) {
        throw HostedError::agentMissing();
    }
    const std::vector<MachineView> machines = co_await connectflow::listMachines(m_env.api);
    holds();
    // The user as of now: a sign-out meanwhile leaves nobody to own the enrollment.
    if (connectflow::enrollmentHolds(status, machines, m_user)) {
        if (!status.loaded) {
            status = co_await agent->run(QStringLiteral("start"));
            holds();
        }
        setLocal(status);
        actionDone(Fresh::local);
    } else {
        pass->replacing = true;
        if (status.loaded) {
            status = co_await agent->run(QStringLiteral("stop"));
            holds();
        }
        if (status.enrolled) {
            status = co_await agent->run(QStringLiteral("unenroll"));
            holds();
        }
        // The session current now: a newer session of the same user enrolls with its token.
        const QString token = co_await m_env.api->currentAccessToken();
        holds();
        // The token goes on standard input only, never on the command line.
        const QByteArray input = connectflow::agentInput(JSONValue::object({{QStringLiteral("accessToken"), token}}));
        const QStringList arguments(m_env.macName);
        std::exception_ptr enrollFailure;
        try {
            status = co_await agent->run(QStringLiteral("enroll"), arguments, input);
        } catch (...) {
            enrollFailure = std::current_exception();
        }
        if (self && signOutPassed(mark)) {
            // The sign-out stopped waiting for this "enroll" and has unenrolled already: undo
            // whatever it did, whether it answered or not, and record nothing of it.
            try {
                co_await agent->run(QStringLiteral("unenroll"));
            } catch (...) {
                // Nothing more can be done here; the agent holds what it holds.
            }
            throw SessionMoved{false};
        }
        if (enrollFailure) {
            std::rethrow_exception(enrollFailure);
        }
        holds();
        if (!status.enrolled) {
            // The agent answered, but holds no enrollment: that is a failed enrollment.
            throw HostedError::agent(connectflow::notEnrolled());
        }
        setLocal(status);
        actionDone(Fresh::local);
    }
    co_await refreshHosted();
    holds();
    setEnrollment(EnrollmentState::connected());
    markCompleted(SetupStep::thisMac);
}

} // namespace veltrune
