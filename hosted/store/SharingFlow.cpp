/*
 * Changes how this Mac is shared: it renames its hosted machine record, shares it again, repairs
 * the saved connection, and stops sharing. Sharing again either connects afresh or reissues the
 * credential through the local agent after a step-up confirmation. Most actions run under an
 * Action that marks a store activity busy, reports failures to one error area, and turns false
 * once its result should no longer be published, so every await is followed by a check of it.
 * shareThisMacAgain instead runs its own enrollment run and follows the session through a run
 * mark. After an agent command, setLocal and actionDone(Fresh::local) record the newer status,
 * which refreshLocal's stillFresh check then keeps.
 */
#include "hosted/store/SetupStore.h"

#include "hosted/client/Graphemes.h"
#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/PathSegment.h"
#include "hosted/local/AgentControlling.h"
#include "hosted/store/ConnectFlowSteps.h"

namespace veltrune {

namespace {

VTToastMessage sharedAgain() {
    return VTToastMessage(QStringLiteral("This Mac is shared again."), QStringLiteral("desktopcomputer"),
                          VTRole::success);
}

// True only for a Problem error with HTTP status 404; stopSharing then counts a machine the
// account no longer has as already removed.
bool alreadyGone(const HostedError& error) {
    return error.is<HostedError::Problem>() && error.status() == 404;
}

} // namespace

// ---- Renaming --------------------------------------------------------------------------------

bool SetupStore::machineNameTooLong(const QString& newName) {
    const QString name = newName.trimmed();
    // The trimmed name cut to longestMachineName graphemes equals the whole name exactly when it
    // fits, so any difference means it is too long.
    return graphemePrefix(name, longestMachineName) != name;
}

QCoro::Task<void> SetupStore::renameMachine(QString newName) {
    const QString name = newName.trimmed();
    // Trimming comes first, so " Studio " for a machine already named "Studio" sends nothing; no
    // machine, a blank name or a too-long name also return quietly.
    if (!m_machine || name.isEmpty() || machineNameTooLong(name) || name == m_machine->name) {
        co_return;
    }
    // The record as it was asked to change: its id names it, its revision guards it.
    const MachineView machine = *m_machine;
    Action action(this, StoreActivity::rename, StoreArea::enrollment);
    if (!action) {
        co_return;
    }
    try {
        const QString path = QStringLiteral("/v1/machines/") + pathSegment(machine.id);
        const JSONValue body = JSONValue::object(
            {{QStringLiteral("expectedRevision"), machine.revision}, {QStringLiteral("name"), name}});
        // The trailing 20 is the timeout in seconds, the same position removeMachine fills with
        // signOutRequestTimeout.
        co_await m_env.api->send(QStringLiteral("PATCH"), path, std::vector<URLQueryItem>(), body, true, freshKey(),
                                 std::nullopt, true, 20);
        if (!action) {
            co_return;
        }
        // refreshHosted catches its own failures, so the toast still shows when the rename worked
        // but the refresh did not.
        co_await refreshHosted();
        if (!action) {
            co_return;
        }
        setToast(VTToastMessage(QStringLiteral("Renamed to ") + name, QStringLiteral("pencil"), VTRole::success));
    } catch (...) {
        // A rejected PATCH, such as a stale revision, is reported in the enrollment area through
        // the Action.
        action.fail(std::current_exception());
    }
}

// ---- Sharing again ---------------------------------------------------------------------------

QCoro::Task<void> SetupStore::shareThisMac() {
    // The pointer and run mark, taken before connecting, let the toast be skipped when the store
    // is gone, the session changed, or the Mac did not end up enrolled.
    const QPointer<SetupStore> self(this);
    const RunMark mark = runMark();
    co_await connectThisMac();
    if (self && standing(mark) == RunStanding::holds && enrolled()) {
        setToast(sharedAgain());
    }
}

// Reissues this Mac's credential under a step-up confirmation, keeping its enrollment; falls
// back to connecting afresh when the enrollment is gone or belongs to someone else. Reports
// through `enrollment`, like connecting, and like it stops publishing once the session it
// began under is gone.
QCoro::Task<void> SetupStore::shareThisMacAgain() {
    // A run already working returns at once, so a second press never starts a second run.
    if (!m_user || m_enrollment.is<EnrollmentState::Working>()) {
        co_return;
    }
    const QPointer<SetupStore> self(this);
    const RunMark mark = runMark();
    setEnrollment(EnrollmentState::working());
    clearError(StoreArea::enrollment);
    edit(m_activities, [](QSet<StoreActivity>& activities) { activities.insert(StoreActivity::enroll); });
    // signOut waits on this run's token before it unenrolls, so every path that still has the
    // store must call done or endEnrollRun.
    const CancelToken run = beginEnrollRun();
    // Paths where the store is already destroyed call endEnrollRun alone, since the activity set
    // went with the store.
    const auto done = [this, run] {
        edit(m_activities, [](QSet<StoreActivity>& activities) { activities.remove(StoreActivity::enroll); });
        endEnrollRun(run);
    };
    // Leaves nothing of this run behind once the user signed out or another account signed
    // in; true when it did.
    const auto abandoned = [this, mark, &done](bool evenWhenEnded) {
        const RunStanding now = standing(mark);
        // The run continues while the session holds. A session that merely ended is not abandoned
        // unless evenWhenEnded is set, so stillHolds can still fail it as signed out. A different
        // session always abandons the run.
        if (now == RunStanding::holds || (now == RunStanding::ended && !evenWhenEnded)) {
            return false;
        }
        if (m_enrollment.is<EnrollmentState::Working>()) {
            setEnrollment(EnrollmentState::idle());
        }
        done();
        return true;
    };
    // Inside the run: a session that ended by itself fails it as signed out.
    const auto stillHolds = [this, mark, &abandoned] {
        if (standing(mark) == RunStanding::ended) {
            throw HostedError::signedOut();
        }
        return !abandoned(false);
    };

    std::exception_ptr failure;
    bool reconnect = false;
    bool unenrolledAnswer = false;
    try {
        LocalAgentStatus status = co_await m_env.agent->run(QStringLiteral("status"));
        // After each await, two checks follow: a destroyed store only ends the run, and a session
        // that no longer holds stops it.
        if (!self) {
            endEnrollRun(run);
            co_return;
        }
        if (!stillHolds()) {
            co_return;
        }
        if (!status.installed) {
            throw HostedError::agentMissing();
        }
        const std::vector<MachineView> machines = co_await connectflow::listMachines(m_env.api);
        if (!self) {
            endEnrollRun(run);
            co_return;
        }
        if (!stillHolds()) {
            co_return;
        }
        // When the local enrollment does not match the listed machines for this user, nothing is
        // reissued; the run falls through to reconnect below.
        if (!connectflow::enrollmentHolds(status, machines, m_user)) {
            reconnect = true;
        } else {
            if (!status.installationId) {
                throw HostedError::agent(QStringLiteral("Update Veltrune on this Mac, then try again."));
            }
            // The receipt is bound to this request; the agent service sends it, not the store.
            const QString path =
                QStringLiteral("/v1/machines/") + pathSegment(*status.machineId) + QStringLiteral("/credential/reissue");
            const JSONValue body = JSONValue::object({{QStringLiteral("installationId"), *status.installationId}});
            StepUpRequirement requirement;
            requirement.operation = QStringLiteral("machine.credential_reissue");
            // When the confirmation throws Cancelled, the failure path puts enrollment back to
            // idle instead of showing an error.
            const QString receipt = co_await confirmItsYou(requirement, QStringLiteral("POST"), path, body);
            if (!self) {
                endEnrollRun(run);
                co_return;
            }
            if (!stillHolds()) {
                co_return;
            }
            const QString token = co_await m_env.api->currentAccessToken();
            if (!self) {
                endEnrollRun(run);
                co_return;
            }
            if (!stillHolds()) {
                co_return;
            }
            // Secrets on standard input only.
            const QByteArray input = connectflow::agentInput(JSONValue::object(
                {{QStringLiteral("accessToken"), token}, {QStringLiteral("stepUpReceipt"), receipt}}));
            // The reissue's answer replaces the earlier status, so the enrolled check below judges
            // the agent's state after the reissue.
            status = co_await m_env.agent->run(QStringLiteral("reissue"), QStringList(), input);
            if (!self) {
                endEnrollRun(run);
                co_return;
            }
            if (!stillHolds()) {
                co_return;
            }
            if (!status.enrolled) {
                // The agent answered, but holds no enrollment: the reissue failed.
                unenrolledAnswer = true;
                throw HostedError::agent(connectflow::notEnrolled());
            }
            setLocal(status);
            actionDone(Fresh::local);
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (failure) {
        // abandoned(false) comes first: a session replaced by another account publishes nothing,
        // while one that merely ended goes on to be reported as signed out.
        const HostedError error = HostedError::from(failure);
        if (abandoned(false)) {
            co_return;
        }
        if (error.is<HostedError::Cancelled>()) {
            setEnrollment(EnrollmentState::idle());
        } else {
            if (error.is<HostedError::SignedOut>()) {
                // Passing true to sessionEnded here differs from the false passed when the
                // session-change hook fires.
                sessionEnded(true);
            }
            if (unenrolledAnswer) {
                // Show what the service holds after the reissue that left it unenrolled.
                co_await refreshLocal();
                if (!self) {
                    endEnrollRun(run);
                    co_return;
                }
            }
            // A failure that is neither a cancel nor an abandoned run always ends as failed, and
            // only after the optional local refresh above.
            setEnrollment(EnrollmentState::failed(error.copy(computerName)));
        }
        done();
        co_return;
    }

    if (reconnect) {
        setEnrollment(EnrollmentState::idle());
        // The connect takes the run over: it would otherwise wait for this one to end.
        endEnrollRun(run);
        // Any error the connect reports is its own; this run only adds the toast and releases the
        // busy mark.
        co_await connectThisMac();
        if (!self) {
            endEnrollRun(run);
            co_return;
        }
        // Passing true here also drops the toast when the session merely ended, because no error
        // is thrown at this point.
        if (abandoned(true)) {
            co_return;
        }
        if (enrolled()) {
            setToast(sharedAgain());
        }
        done();
        co_return;
    }

    // Fetches the machine record again after the reissue, so it is current before the run reports
    // connected.
    co_await refreshHosted();
    if (!self) {
        endEnrollRun(run);
        co_return;
    }
    if (abandoned(true)) {
        co_return;
    }
    setEnrollment(EnrollmentState::connected());
    if (enrolled()) {
        setToast(sharedAgain());
    }
    done();
}

// ---- Repairing the saved connection ----------------------------------------------------------

QCoro::Task<void> SetupStore::repairConnection() {
    Action action(this, StoreActivity::repair, StoreArea::service);
    if (!action) {
        co_return;
    }
    try {
        // The agent's reown answer becomes the local status directly, so no separate status call
        // is needed.
        const LocalAgentStatus status = co_await m_env.agent->run(QStringLiteral("reown"));
        if (!action) {
            co_return;
        }
        setLocal(status);
        actionDone(Fresh::local);
        setToast(VTToastMessage(QStringLiteral("This Mac's connection is repaired."),
                                QStringLiteral("wrench.and.screwdriver"), VTRole::success));
    } catch (...) {
        action.fail(std::current_exception());
    }
}

// ---- Stopping sharing ------------------------------------------------------------------------

QCoro::Task<void> SetupStore::stopSharing() {
    const QPointer<SetupStore> self(this);
    bool stopped = false;
    {
        // The Action is scoped to this block so its busy mark ends before the store is cleared
        // below.
        Action action(this, StoreActivity::stopSharing, StoreArea::service);
        if (!action) {
            co_return;
        }
        try {
            if (m_machine) {
                const MachineView machine = *m_machine;
                try {
                    // Deletes using a copy of the record, since m_machine can change while the
                    // request is pending.
                    co_await removeMachine(machine);
                } catch (const HostedError& error) {
                    // Already gone from the account: nothing left to remove.
                    if (!alreadyGone(error)) {
                        throw;
                    }
                }
                if (!action) {
                    co_return;
                }
            }
            // Unenrolling runs even when there was no hosted record, so the local agent is always
            // told to stop.
            const LocalAgentStatus status = co_await m_env.agent->run(QStringLiteral("unenroll"));
            if (!action) {
                co_return;
            }
            setLocal(status);
            actionDone(Fresh::local);
            stopped = true;
        } catch (...) {
            action.fail(std::current_exception());
        }
    } // the busy mark goes here
    // The state below is cleared only when both steps succeeded; the user and the session are left
    // as they are.
    if (!self || !stopped) {
        co_return;
    }
    setMachine(std::nullopt);
    setOps(std::nullopt);
    setProviders({});
    setEnrollment(EnrollmentState::idle());
    setToast(VTToastMessage(QStringLiteral("This Mac stopped sharing. You're still signed in."),
                            QStringLiteral("pause.circle"), VTRole::info));
}

} // namespace veltrune
