/*
 * Holds the store's shared machinery. Construction loads the completed steps and the sign-in flag
 * from defaults, and change notices are merged into one queued signal. Every action passes through
 * the busy set and the per-area error table, and session marks decide whether a late answer still
 * counts. The Action guard registers an activity. handle sorts failures into conflicts, connection
 * trouble, sign-outs, cancellations and recorded errors, and a caller may reload afterwards.
 * Detached tasks run under guarded, which logs their failures and keeps a count of running tasks.
 */
#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/KeyValueStore.h"
#include "hosted/client/Sleep.h"
#include "hosted/store/LoginItemControlling.h"

#include <QLoggingCategory>
#include <QMetaObject>

namespace veltrune {

namespace {

Q_LOGGING_CATEGORY(storeLog, "veltrune.store")

const QString completedKey = QStringLiteral("veltrune.setup.completed");
const QString everSignedInKey = QStringLiteral("veltrune.hosted.everSignedIn");

// Base-10 digits after an optional sign; nothing else, not even spaces.
std::optional<int> decimal(const QString& piece) {
    qsizetype start = 0;
    if (piece.startsWith(QLatin1Char('+')) || piece.startsWith(QLatin1Char('-'))) {
        start = 1;
    }
    // An empty piece or a lone sign has no digits and is rejected.
    if (start == piece.size()) {
        return std::nullopt;
    }
    // Only ASCII digits pass this loop. Values beyond int's range still fail in toInt and give
    // none.
    for (qsizetype i = start; i < piece.size(); ++i) {
        if (piece[i] < QLatin1Char('0') || piece[i] > QLatin1Char('9')) {
            return std::nullopt;
        }
    }
    bool ok = false;
    const int value = piece.toInt(&ok, 10);
    return ok ? std::optional(value) : std::nullopt;
}

} // namespace

SetupStore::SetupStore(Environment environment, QObject* parent)
    : QObject(parent), m_env(std::move(environment)) {
    // Malformed or unknown entries are dropped, so a stored "0,2,x,9" yields welcome and thisMac.
    m_completed = decodeCompleted(m_env.defaults->text(completedKey));
    m_everSignedIn = m_env.defaults->flag(everSignedInKey);
    m_loginItemState = m_env.loginItem->state();
    // No connect or reissue runs yet.
    m_enrollRunEnded.cancel();
    installStepUpHandler();
}

SetupStore::~SetupStore() {
    // The e-mail confirmation poll stops at its wait instead of outliving the store there.
    if (m_confirmationTask) {
        m_confirmationTask->cancel();
    }
}

QSet<SetupStep> SetupStore::decodeCompleted(const std::optional<QString>& text) {
    QSet<SetupStep> steps;
    // A missing value splits as an empty string and gives no steps; empty pieces from doubled
    // commas are skipped.
    for (const QString& piece : text.value_or(QString()).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (const auto raw = decimal(piece)) {
            if (const auto step = SetupSteps::fromRawValue(*raw)) {
                steps.insert(*step);
            }
        }
    }
    return steps;
}

void SetupStore::announce() {
    // Every call is counted, but changed is emitted at most once per event-loop pass. The first
    // call queues the emission, and later calls made before it runs only raise the counter.
    ++m_announcements;
    if (m_changePending) {
        return;
    }
    m_changePending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // The flag is cleared before emitting, so changes made by receivers of changed queue a
            // fresh signal.
            m_changePending = false;
            Q_EMIT changed();
        },
        Qt::QueuedConnection);
}

// ---- Busy set and error table --------------------------------------------------------------

std::optional<ErrorCopy> SetupStore::error(StoreArea area) const {
    const auto found = m_errors.constFind(area);
    if (found == m_errors.cend()) {
        return std::nullopt;
    }
    return *found;
}

void SetupStore::clearError(StoreArea area) {
    edit(m_errors, [area](QHash<StoreArea, ErrorCopy>& errors) { errors.remove(area); });
}

SetupStore::Action::Action(SetupStore* store, StoreActivity activity, StoreArea area)
    : m_store(store), m_activity(std::move(activity)), m_area(area) {
    // An action whose equal activity is already busy does not start. The guard then tests false
    // and leaves both the busy set and the area's error untouched. A started action clears its
    // area's error.
    if (store->m_activities.contains(m_activity)) {
        return;
    }
    m_started = true;
    store->edit(store->m_activities, [this](QSet<StoreActivity>& activities) { activities.insert(m_activity); });
    store->clearError(m_area);
}

SetupStore::Action::~Action() {
    // Only a started guard removes its activity, so a skipped duplicate never removes the running
    // action's entry.
    if (m_started && m_store) {
        m_store->edit(m_store->m_activities, [this](QSet<StoreActivity>& activities) { activities.remove(m_activity); });
    }
}

void SetupStore::Action::fail(std::exception_ptr error) {
    // A skipped duplicate's failures are dropped; a started one's are handled, not quietly.
    if (m_started && m_store) {
        m_store->handle(std::move(error), m_area, false);
    }
}

// True only when the body ran and finished without throwing. False both when an equal activity was
// busy and when the body threw.
QCoro::Task<bool> SetupStore::run(StoreActivity activity, StoreArea area, std::function<QCoro::Task<void>()> body) {
    Action action(this, std::move(activity), area);
    if (!action) {
        co_return false;
    }
    try {
        co_await body();
    } catch (...) {
        action.fail(std::current_exception());
        co_return false;
    }
    co_return true;
}

void SetupStore::handle(std::exception_ptr error, StoreArea area, bool quietly) {
    const HostedError converted = HostedError::from(std::move(error));
    const auto record = [this, area, &converted] {
        const ErrorCopy copy = converted.copy(computerName);
        edit(m_errors, [area, &copy](QHash<StoreArea, ErrorCopy>& errors) { errors.insert(area, copy); });
    };
    // A revision conflict records no error. It shows a notice and reloads in a detached task,
    // while the failing action still holds its busy entry.
    if (converted.code() == QStringLiteral("revision_conflict")) {
        setToast(VTToastMessage(QStringLiteral("This changed on another device. The latest version is loaded."),
                                QStringLiteral("arrow.triangle.2.circlepath"), VTRole::info));
        detach(reloadAfterConflict(area), "The refresh after a revision conflict");
        return;
    }
    // Connection trouble always updates the connection state; quietly only decides whether the
    // area also records the error.
    if (converted.is<HostedError::Offline>() || converted.is<HostedError::Unreachable>()) {
        setConnection(converted.is<HostedError::Offline>() ? ConnectionState::offline : ConnectionState::unreachable);
        if (!quietly) {
            record();
        }
        return;
    }
    if (converted.is<HostedError::SignedOut>()) {
        sessionEnded(true);
        return;
    }
    if (converted.is<HostedError::Cancelled>()) {
        return;
    }
    // A loud error replaces the area's entry; a quiet one only fills an empty area, so an error
    // already shown is kept.
    if (!quietly || !m_errors.contains(area)) {
        record();
    }
}

void SetupStore::sessionEnded(bool elsewhere) {
    // Does nothing without a user, so repeated sign-out errors clear the account data only once.
    if (!m_user) {
        return;
    }
    if (elsewhere && m_endingSessionHere) {
        // Our own sign-out ended it; that sign-out finishes the job and says so.
        return;
    }
    setUser(std::nullopt);
    setDevices(std::nullopt);
    setSecurity(std::nullopt);
    hidePairing();
    setSignedOutNotice(SignedOutNotice(
        elsewhere ? QStringLiteral("Signed out from another device") : QStringLiteral("Signed out"),
        QStringLiteral("Your session on this Mac ended. Sign in to continue. Veltrune keeps running on this Mac.")));
}

void SetupStore::hidePairing() {
    edit(m_pairing, [](PairingState& pairing) {
        pairing.visible = false;
        pairing.scanned = false;
        pairing.link.reset();
        pairing.expiresAt.reset();
    });
}

QString SetupStore::freshKey() {
    // A new lowercase UUID without braces on every call.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

// ---- Session identity ------------------------------------------------------------------------

std::uint64_t SetupStore::sessionMark() const { return m_env.api->sessionGeneration(); }

bool SetupStore::answerCounts(std::uint64_t mark, const std::exception_ptr& failure) const {
    // An answer from the session current at the request's start counts. From any other session
    // only a signed-out failure counts, so it can still end the session.
    if (sessionMark() == mark) {
        return true;
    }
    return failure && HostedError::from(failure).is<HostedError::SignedOut>();
}

SetupStore::RunMark SetupStore::runMark() const {
    const std::optional<HostedSession>& session = m_env.api->session();
    return RunMark{sessionMark(), session ? std::optional(session->user.id) : std::nullopt, m_signOuts,
                   m_signOutsPastWait};
}

SetupStore::RunStanding SetupStore::standing(const RunMark& mark) const {
    // Any sign-out since the mark moves the run, whatever the sessions. Otherwise the same
    // generation holds, no session means the run ended, and a newer session holds only for the
    // same user id.
    if (mark.signOuts != m_signOuts) {
        return RunStanding::moved;
    }
    if (sessionMark() == mark.session) {
        return RunStanding::holds;
    }
    const std::optional<HostedSession>& session = m_env.api->session();
    if (!session) {
        return RunStanding::ended;
    }
    // A newer session of the same user (signed in again, confirmed twice) carries the run on.
    return mark.userId == session->user.id ? RunStanding::holds : RunStanding::otherUser;
}

CancelToken SetupStore::beginEnrollRun() {
    // The earlier run's token is replaced here, not cancelled.
    ++m_enrollRuns;
    m_enrollRunEnded = CancelToken();
    return m_enrollRunEnded;
}

QCoro::Task<void> SetupStore::reloadKeepingFailure(StoreArea area, std::optional<ErrorCopy> failure,
                                                   std::function<QCoro::Task<void>()> reload) {
    const QPointer<SetupStore> self(this);
    co_await reload();
    if (!self) {
        co_return;
    }
    // The caller's failure goes back only when the reload left the area without an error, so an
    // error from the reload itself wins.
    if (failure && !error(area)) {
        edit(m_errors, [area, &failure](QHash<StoreArea, ErrorCopy>& errors) { errors.insert(area, *failure); });
    }
}

// ---- Detached work ---------------------------------------------------------------------------

void SetupStore::detach(QCoro::Task<void> task, const char* what) {
    // m_detachedTasks counts every task ever detached; m_runningTasks drops again in taskEnded.
    ++m_detachedTasks;
    ++m_runningTasks;
    // The guard owns the task until it ends; its own handle may go, the coroutine runs on.
    auto running = guarded(std::move(task), QPointer<SetupStore>(this), what);
    Q_UNUSED(running);
}

// Awaits the task and reports what it throws; never throws itself.
QCoro::Task<void> SetupStore::guarded(QCoro::Task<void> task, QPointer<SetupStore> store, const char* what) {
    try {
        co_await std::move(task);
    } catch (...) {
        const HostedError error = HostedError::from(std::current_exception());
        if (!error.is<HostedError::Cancelled>()) {
            qCWarning(storeLog, "%s failed: %s", what, error.what());
        }
    }
    // When the store is gone by the time the task ends, the running count is left alone.
    if (store) {
        store->taskEnded();
    }
}

void SetupStore::taskEnded() {
    --m_runningTasks;
}

QCoro::Task<void> SetupStore::reloadAfterConflict(StoreArea area) {
    QPointer<SetupStore> self(this);
    // A new task: the failed action finishes (and leaves the busy set) before this runs.
    co_await veltrune::sleep(0);
    if (!self) {
        co_return;
    }
    co_await refresh();
    if (!self) {
        co_return;
    }
    // The area's own list loads after the general refresh, but only for the four areas reloadArea
    // names.
    co_await reloadArea(area);
}

QCoro::Task<void> SetupStore::reloadArea(StoreArea area) {
    switch (area) {
    case StoreArea::notifications:
        co_await loadNotificationSettings();
        break;
    case StoreArea::devices:
        co_await loadDevices();
        break;
    case StoreArea::security:
        co_await loadSecurity();
        break;
    case StoreArea::setupCommand:
        co_await loadSetupCommands();
        break;
    default:
        // Everything else is data the refresh itself reloads.
        break;
    }
}

} // namespace veltrune
