#pragma once

#include "hosted/client/CancelToken.h"
#include "hosted/client/ErrorCopy.h"
#include "hosted/client/HostedUser.h"
#include "hosted/client/StepUpRequirement.h"
#include "hosted/json/JSONValue.h"
#include "hosted/local/LocalAgentHealth.h"
#include "hosted/local/LocalAgentStatus.h"
#include "hosted/local/LocalJobState.h"
#include "hosted/records/AccountSecuritySummary.h"
#include "hosted/records/DeviceSessionList.h"
#include "hosted/records/KeepAwakeView.h"
#include "hosted/records/MachineOpsView.h"
#include "hosted/records/MachineView.h"
#include "hosted/records/MintedSetupCommand.h"
#include "hosted/records/NotificationSettingsSummary.h"
#include "hosted/records/ProviderAuthView.h"
#include "hosted/records/ProviderInstallation.h"
#include "hosted/records/SetupCommandList.h"
#include "hosted/records/StepUpProof.h"
#include "hosted/status/VTStatusValue.h"
#include "hosted/store/AccountMode.h"
#include "hosted/store/AccountStage.h"
#include "hosted/store/AppPhase.h"
#include "hosted/store/ConnectionState.h"
#include "hosted/store/EnrollmentState.h"
#include "hosted/store/Environment.h"
#include "hosted/store/LoginItemState.h"
#include "hosted/store/PairingState.h"
#include "hosted/store/ReleaseState.h"
#include "hosted/store/SetupStep.h"
#include "hosted/store/SignedOutNotice.h"
#include "hosted/store/StepUpPrompt.h"
#include "hosted/store/StoreActivity.h"
#include "hosted/store/StoreArea.h"
#include "hosted/store/VTToastMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <QCoroTask>

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace veltrune {

// Defined beside the flows that use them.
struct SignInRoute;         // ProviderSignInFlow: how a provider's sign-in proceeds
struct ConnectPass;         // ConnectFlow: what one pass of connecting has done so far
struct StepUpStart;         // StepUpFlow: a challenge, or a receipt granted at once
class StepUpContinuation;   // StepUpFlow: the one-shot waiter of a pending confirmation

// The app's one model object: what the screens show and every action they start. It lives
// on the main thread for the life of the app; screens read its getters in an idempotent
// sync() on changed().
//
// How a flow file is written
// --------------------------
// Each flow is one file, hosted/store/<Flow>.cpp, defining the methods declared for it
// below (the group comment names the file). The core (this header, SetupStore.cpp) holds the
// state, the action pattern and the failure handling; a flow never adds state of its own
// without adding it here, in a separate small commit.
//
// * Published state is written only through the setters (protected: setUser(...), ...), or
//   edit(m_field, [](T& value) { ... }) for a change inside a value; both announce a change.
//   Tests reach the setters through tests/support/TestStore.h and build the store with
//   tests/support/StoreFixture.h.
// * An action (a busy mark and an error area) is written with the Action guard:
//
//       QCoro::Task<void> SetupStore::renameMachine(QString newName) {
//           Action action(this, StoreActivity::rename, StoreArea::enrollment);
//           if (!action) co_return;                  // already busy: nothing at all happens
//           try {
//               const QByteArray answer = co_await m_env.api->send(...);
//               if (!action) co_return;              // the store went away meanwhile
//               setMachine(HostedAPI::decode<MachineView>(answer));
//               setToast(VTToastMessage(QStringLiteral("..."), QStringLiteral("..."), VTRole::success));
//           } catch (...) {
//               action.fail(std::current_exception());   // handle(error, area, quietly: false)
//           }
//       }                                            // the guard clears the busy mark last
//
//   The guard tests and marks the activity and clears the area's error before the first
//   suspension; `if (!action)` after every co_await re-checks that the store still exists.
//   run(activity, area, body) is the same pattern for a body given as a callable; write the
//   body as a plain lambda that returns a member coroutine's task
//   (`[this, id] { return revokeBody(id); }`), never as a capturing coroutine lambda.
// * Loads that are not actions pass their failures to handle(error, area, quietly).
// * Work that outlives the call (a refresh after a conflict, a step's own work) goes through
//   detach(task, "what"), never a discarded task. Tasks hold the store through QPointer.
// * Member coroutines take their parameters by value; coroutine lambdas capture nothing.
// * Identifiers in request paths go through pathSegment(); request bodies are JSONValue;
//   changing requests carry freshKey() as their idempotency key.
// * The core calls refresh(), installStepUpHandler() and the area loaders (reloadArea): their
//   flow files start as placeholders so the core links; a flow replaces its file whole.
// * Every error text comes from HostedError::copy(computerName) ("this Mac").
class SetupStore : public QObject {
    Q_OBJECT

public:
    using Environment = veltrune::Environment;

    // The text every error is worded for; the computer's own name is never used in errors.
    static inline const QString computerName = QStringLiteral("this Mac");
    // Whether this build's update installs itself through the recovery helper.
    static constexpr bool agentSelfUpdateShipped = false;

    // Gives every field its initial value, then reads `completed`, `everSignedIn` and
    // `loginItemState` and installs the step-up handler. Starts no task.
    explicit SetupStore(Environment environment, QObject* parent = nullptr);
    ~SetupStore() override;

    const Environment& env() const { return m_env; }

    // ---- Published state ------------------------------------------------------------------

    // Which top-level screen the app shows.
    AppPhase phase() const { return m_phase; }
    // The wizard's current step.
    SetupStep step() const { return m_step; }
    // The wizard steps done (persisted under "veltrune.setup.completed").
    const QSet<SetupStep>& completed() const { return m_completed; }
    // The account form's mode; the form edits it.
    AccountMode accountMode() const { return m_accountMode; }
    // The account step's screen.
    const AccountStage& accountStage() const { return m_accountStage; }
    // The account form's name field.
    const QString& name() const { return m_name; }
    // The account form's e-mail field.
    const QString& email() const { return m_email; }
    // The account form's password field. Never shown, logged or put into a message.
    const QString& password() const { return m_password; }
    // The signed-in user.
    const std::optional<HostedUser>& user() const { return m_user; }
    // Someone has signed in on this computer before.
    bool everSignedIn() const { return m_everSignedIn; }
    // Whether the hosted service can be reached.
    ConnectionState connection() const { return m_connection; }
    // Whether new accounts can be created; absent until the first health check.
    const std::optional<bool>& signUpAvailable() const { return m_signUpAvailable; }
    // The saved session could not be read at start-up.
    bool sessionUnreadable() const { return m_sessionUnreadable; }
    // The local agent service's last status.
    const std::optional<LocalAgentStatus>& local() const { return m_local; }
    // The local agent's last health answer.
    const std::optional<LocalAgentHealth>& agentHealth() const { return m_agentHealth; }
    // The recovery helper's job.
    LocalJobState helperJob() const { return m_helperJob; }
    // This computer's hosted machine record.
    const std::optional<MachineView>& machine() const { return m_machine; }
    // This computer's operations view.
    const std::optional<MachineOpsView>& ops() const { return m_ops; }
    // The providers installed on this computer.
    const std::vector<ProviderInstallation>& providers() const { return m_providers; }
    // The account's signed-in devices.
    const std::optional<DeviceSessionList>& devices() const { return m_devices; }
    // The account's security summary.
    const std::optional<AccountSecuritySummary>& security() const { return m_security; }
    // The setup commands minted for other computers.
    const std::vector<SetupCommandSummary>& setupCommands() const { return m_setupCommands; }
    // The setup command just minted.
    const std::optional<MintedSetupCommand>& mintedCommand() const { return m_mintedCommand; }
    // The availability notification settings.
    const std::optional<NotificationSettingsSummary>& notificationSettings() const { return m_notificationSettings; }
    // The phone-pairing panel.
    const PairingState& pairing() const { return m_pairing; }
    // The update check.
    const ReleaseState& release() const { return m_release; }
    // The login item as last read.
    LoginItemState loginItemState() const { return m_loginItemState; }
    // Connecting this computer.
    const EnrollmentState& enrollment() const { return m_enrollment; }
    // Why installing the shipped agent service failed.
    const std::optional<ErrorCopy>& setUpFailure() const { return m_setUpFailure; }
    // The registered address has been confirmed.
    bool emailConfirmed() const { return m_emailConfirmed; }
    // When the confirmation mail may be sent again.
    const std::optional<QDateTime>& resendAvailableAt() const { return m_resendAvailableAt; }
    // When the last refresh ended.
    const std::optional<QDateTime>& lastUpdated() const { return m_lastUpdated; }
    // The busy set: the actions in flight.
    const QSet<StoreActivity>& activities() const { return m_activities; }
    // The error table: at most one error per screen area.
    const QHash<StoreArea, ErrorCopy>& errors() const { return m_errors; }
    // The one confirmation on screen; the toast host clears it.
    const std::optional<VTToastMessage>& toast() const { return m_toast; }
    // The pending "Confirm it's you" request.
    const std::optional<StepUpPrompt>& stepUp() const { return m_stepUp; }
    // The screens that can present the step-up sheet, innermost last.
    const QList<QUuid>& stepUpHosts() const { return m_stepUpHosts; }
    // The signed-out sheet; its binding clears it.
    const std::optional<SignedOutNotice>& signedOutNotice() const { return m_signedOutNotice; }

    // What the account form edits.
    void setAccountMode(AccountMode value) { publish(m_accountMode, std::move(value)); }
    void setName(QString value) { publish(m_name, std::move(value)); }
    void setEmail(QString value) { publish(m_email, std::move(value)); }
    void setPassword(QString value) { publish(m_password, std::move(value)); }
    // The toast host and the signed-out sheet clear these when they go.
    void clearToast() { setToast(std::nullopt); }
    void clearSignedOutNotice() { setSignedOutNotice(std::nullopt); }

    // Every published assignment so far, equal values included (for tests and diagnostics).
    std::uint64_t announcements() const { return m_announcements; }
    // Detached tasks still running.
    std::size_t runningTasks() const { return m_runningTasks; }
    // Detached tasks started so far, finished ones included (for tests and diagnostics).
    std::uint64_t detachedTasks() const { return m_detachedTasks; }

    // ---- Busy set and error table (SetupStore.cpp) -----------------------------------------

    bool isBusy(const StoreActivity& activity) const { return m_activities.contains(activity); }
    std::optional<ErrorCopy> error(StoreArea area) const;
    void clearError(StoreArea area);

    // The action pattern for a body given as a callable, which run() keeps alive until it
    // ends (so it may capture). False when the activity was busy or the body threw.
    QCoro::Task<bool> run(StoreActivity activity, StoreArea area, std::function<QCoro::Task<void>()> body);
    // The one failure handling of hosted calls and agent commands.
    void handle(std::exception_ptr error, StoreArea area, bool quietly);
    // Signs the user out of the store and shows the signed-out notice.
    void sessionEnded(bool elsewhere);

    // ---- Start-up and refresh (StartUpFlow.cpp) --------------------------------------------

    QCoro::Task<void> start();
    // Sleeps 15 seconds and refreshes, until the token fires.
    QCoro::Task<void> runRefreshLoop(CancelToken token = {});
    QCoro::Task<void> refresh();
    QCoro::Task<void> refreshLocal();
    QCoro::Task<void> refreshHostedHealth();
    QCoro::Task<void> refreshHosted();
    // Throws HostedError::agent when the installation fails.
    QCoro::Task<void> installRuntimeIfNeeded();
    QCoro::Task<void> setUpThisMac();

    // ---- Wizard navigation and progress (NavigationFlow.cpp) ------------------------------

    void go(SetupStep step);
    void advance();
    void finishSetup();
    void back();
    void visit(SetupStep step);
    void begin(AccountMode mode);
    void markCompleted(SetupStep step);
    void resetSetupProgress(bool keepAccount);
    void signInAgain();
    bool enrolled() const;
    // The steps kept in the persisted text (SetupStore.cpp: the initialiser reads it).
    static QSet<SetupStep> decodeCompleted(const std::optional<QString>& text);

    // ---- Status summaries (StatusSummaries.cpp) --------------------------------------------

    bool signedIn() const;
    bool safeToClose() const;
    int readyProviderCount() const;
    VTStatusValue thisMacStatus() const;
    VTStatusValue phoneStatus() const;
    QString macName() const;
    QString appVersion() const;
    bool passkeysAvailable() const;
    std::optional<ProviderAuthView> auth(const ProviderInstallation& installation) const;
    // Creates and persists the identity on first use.
    QString deviceId();
    JSONValue::Object deviceFields();

    // ---- Connecting this Mac (ConnectFlow.cpp) --------------------------------------------

    QCoro::Task<void> connectThisMac();

    // ---- Sharing this Mac (SharingFlow.cpp) ------------------------------------------------

    QCoro::Task<void> renameMachine(QString newName);
    // The longest name the hosted service keeps for a computer, in user-perceived characters.
    static constexpr qsizetype longestMachineName = 120;
    // Whether renameMachine() refuses `newName` for its length (once trimmed, as it trims).
    static bool machineNameTooLong(const QString& newName);
    QCoro::Task<void> shareThisMac();
    QCoro::Task<void> shareThisMacAgain();
    QCoro::Task<void> repairConnection();
    QCoro::Task<void> stopSharing();

    // ---- Folders (FoldersFlow.cpp) ---------------------------------------------------------

    std::vector<LocalAgentStatus::Scope> approvedFolders() const;
    bool shareAllFolders() const;
    QCoro::Task<void> approveFolders(QStringList paths);
    QCoro::Task<void> removeFolder(LocalAgentStatus::Scope scope);
    QCoro::Task<void> setShareAllFolders(bool on);

    // ---- Keep awake (KeepAwakeFlow.cpp) ----------------------------------------------------

    std::optional<KeepAwakeView> keepAwakeView() const;
    std::vector<int> keepAwakeChoices() const;
    QCoro::Task<void> keepAwake(int seconds, std::optional<QString> note);
    QCoro::Task<void> stopKeepAwake();
    void replaceKeepAwake(KeepAwakeView view);

    // ---- Health, service and recovery helper (ServiceFlow.cpp) ----------------------------

    bool needsConnectionFix() const;
    QString notReportedInReason() const;
    VTStatusValue serviceStatus() const;
    VTStatusValue recoveryHelperStatus() const;
    std::optional<QString> serviceVersion() const;
    QCoro::Task<void> askForHealth();
    QCoro::Task<void> restartService();
    QCoro::Task<void> setServiceRunning(bool running);
    QCoro::Task<void> restartRecoveryHelper();

    // ---- Updates (UpdatesFlow.cpp) ---------------------------------------------------------

    bool updateInstallsItself() const;
    QCoro::Task<void> checkForUpdates();
    QCoro::Task<void> installUpdate();

    // ---- Login item (LoginItemFlow.cpp) ----------------------------------------------------

    void setOpenAtLogin(bool enabled);
    void openLoginItemSettings();

    // ---- Availability notifications (NotificationsFlow.cpp) -------------------------------

    std::vector<QString> availabilityKindsSupported() const;
    bool tellMeAboutAvailability() const;
    QCoro::Task<void> loadNotificationSettings();
    QCoro::Task<void> setTellMeAboutAvailability(bool on);

    // ---- Providers (ProvidersFlow.cpp) -----------------------------------------------------

    std::vector<ProviderInstallation> sortedProviders() const;
    QCoro::Task<void> refreshProviders();
    // Publishes a machine's operations view. With `keepAwakeMark` (a load's freshMark of
    // keepAwake when it was sent), the keep-awake part is left as it is when an action changed
    // it since.
    void applyOps(MachineOpsView view, std::optional<std::uint64_t> keepAwakeMark = std::nullopt);
    QCoro::Task<void> recheckProviders();

    // ---- Provider sign-in (ProviderSignInFlow.cpp) -----------------------------------------

    SignInRoute signInRoute(const ProviderInstallation& installation) const;
    QCoro::Task<void> signIn(ProviderInstallation installation);
    QCoro::Task<void> cancelSignIn(ProviderInstallation installation);
    void openSignInPage(const ProviderInstallation& installation);
    void openInstallHelp(const ProviderInstallation& installation);
    void replaceAuth(ProviderAuthView view);
    void openTerminal(const QString& command, const QString& provider);

    // ---- Device sessions (DeviceSessionsFlow.cpp) ------------------------------------------

    QCoro::Task<void> revoke(DeviceSession session);
    QCoro::Task<void> revokeOtherDevices();

    // ---- Setup commands (SetupCommandsFlow.cpp) --------------------------------------------

    QCoro::Task<void> loadSetupCommands();
    QCoro::Task<void> createSetupCommand(QString name, std::optional<QString> platform,
                                         std::optional<QString> supervisor, int minutes);
    std::optional<QString> mintedCommandState() const;
    QCoro::Task<void> revokeSetupCommand(QString id);
    void dismissMintedCommand();
    int waitingSetupCommands() const;

    // ---- Telegram link (TelegramFlow.cpp) --------------------------------------------------

    // One authenticated request under "/v1/account/telegram"; the answer's body.
    QCoro::Task<QByteArray> telegram(QString method, QString path, std::optional<QString> idempotencyKey);

    // ---- Step-up confirmation (StepUpFlow.cpp) ---------------------------------------------

    // The receipt id that authorises the bound request; HostedError::cancelled when declined.
    QCoro::Task<QString> confirmItsYou(StepUpRequirement requirement, QString method, QString path,
                                       std::optional<JSONValue> body);
    QCoro::Task<void> submitStepUp(StepUpProof proof);
    QCoro::Task<void> stepUpWithPasskey();
    void cancelStepUp();
    static QString stepUpPurpose(const QString& operation);
    void registerStepUpHost(QUuid id);
    void unregisterStepUpHost(QUuid id);
    bool presentsStepUp(QUuid id) const;

    // ---- Account creation, e-mail confirmation, incoming links (AccountCreationFlow.cpp) ---

    QString trimmedEmail() const;
    bool signUpPaused() const;
    bool createAccountReady() const;
    bool signInReady() const;
    QCoro::Task<void> createAccount();
    void startConfirmationPolling();
    // One confirmation attempt; true when the poll should stop.
    QCoro::Task<bool> checkEmailConfirmation();
    QCoro::Task<void> resendConfirmation();
    void changeEmail();
    // confirmEmail(link:) and confirmEmail(token:): a pasted link, and a link's token.
    QCoro::Task<void> confirmEmailLink(QString link);
    QCoro::Task<void> confirmEmailToken(QString token);
    QCoro::Task<void> handleIncoming(QUrl url);

    // ---- Sign-in, password reset, second factor (SignInFlow.cpp) --------------------------

    QCoro::Task<void> signIn();
    QCoro::Task<void> requestPasswordReset();
    QCoro::Task<void> submitSecondFactor(StepUpProof proof);
    void cancelSecondFactor();

    // ---- Completing a sign-in (SignInCompletion.cpp) ---------------------------------------

    // Consumes a sign-in answer; failures go to the caller.
    QCoro::Task<void> completeSignIn(QByteArray data, bool newAccount);
    QCoro::Task<void> finishAccountStep();

    // ---- Passkeys (PasskeyFlow.cpp) --------------------------------------------------------

    QCoro::Task<void> signInWithPasskey();
    QCoro::Task<void> secondFactorWithPasskey();
    QCoro::Task<void> addPasskey();
    QCoro::Task<void> skipPasskeyOffer();

    // ---- Sign-out, machine removal, account reset (SignOutFlow.cpp) -----------------------

    QCoro::Task<void> signOut();
    // Rethrows every failure unchanged, a 404 included.
    QCoro::Task<void> removeMachine(MachineView machine);
    void resetAccountState();

    // ---- Phone pairing code (PairingFlow.cpp) ----------------------------------------------

    QCoro::Task<void> showPairing();
    // Defined in SetupStore.cpp: the end of a session needs it.
    void hidePairing();
    QCoro::Task<void> rotatePairing(bool force);
    QCoro::Task<void> checkPairing();

    // ---- Security summary and devices (SecurityFlow.cpp) -----------------------------------

    QCoro::Task<void> loadSecurity();
    QCoro::Task<void> loadDevices();

Q_SIGNALS:
    // Published state changed; emitted once per event-loop turn however many fields changed.
    void changed();

protected:
    // The action pattern inline: see the top of this file.
    class Action {
    public:
        // Does nothing when the activity is busy; otherwise marks it and clears the area's error.
        Action(SetupStore* store, StoreActivity activity, StoreArea area);
        // Clears the busy mark (when the store still exists).
        ~Action();
        Action(const Action&) = delete;
        Action& operator=(const Action&) = delete;

        // Started, and the store still exists.
        explicit operator bool() const { return m_started && !m_store.isNull(); }
        // The failure handling of the action's area, not quietly (when the store still exists).
        void fail(std::exception_ptr error);

    private:
        QPointer<SetupStore> m_store;
        StoreActivity m_activity;
        StoreArea m_area;
        bool m_started = false;
    };

    // A new random UUID in lower case: the idempotency key of a changing request.
    static QString freshKey();

    // The hosted session as of now (its generation in the hosted client): what a request or
    // a run remembers when it starts (SetupStore.cpp).
    std::uint64_t sessionMark() const;
    // Whether the answer, or the failure, of a load asked under `mark` may be shown: the
    // session is still the one it was asked under. A failure that ended the session is
    // always handled, so that its end is seen.
    bool answerCounts(std::uint64_t mark, const std::exception_ptr& failure = {}) const;
    // Where a connect or reissue stands with the session it began under.
    struct RunMark {
        std::uint64_t session = 0;
        // The user of that session (none without one).
        std::optional<QString> userId;
        std::uint64_t signOuts = 0;
        std::uint64_t signOutsPastWait = 0;
    };
    enum class RunStanding {
        // Same session, or a newer session of the same user: it may publish and persist.
        holds,
        // The session ended by itself (refused, revoked elsewhere) and nobody is signed in:
        // the run fails as signed out, as its next call would.
        ended,
        // The user signed out: the run stops and shows nothing.
        moved,
        // Another account signed in meanwhile: nothing of the run is that account's.
        otherUser,
    };
    RunMark runMark() const;
    RunStanding standing(const RunMark& mark) const;
    // Whether a sign-out has gone past its wait for the running connect since the mark: it
    // has unenrolled (or tried to) and will not again.
    bool signOutPassed(const RunMark& mark) const { return m_signOutsPastWait != mark.signOutsPastWait; }
    // A connect or reissue starts: the returned token fires when it ends (endEnrollRun), and
    // a sign-out waits for it before it unenrolls (SignOutFlow.cpp).
    CancelToken beginEnrollRun();
    static void endEnrollRun(const CancelToken& run) { run.cancel(); }
    // Waits until the connect or reissue running now has ended, or `seconds` have passed.
    QCoro::Task<void> enrollRunEnded(double seconds);
    // Waits until the run whose token this is has ended, or `seconds` have passed.
    QCoro::Task<void> runEnded(CancelToken run, double seconds);

    // Loads that are not actions and the actions that change what they load: an answer to a
    // load sent before an action on the same data completed is not published for that data,
    // so a refresh already under way never shows over the action's result.
    enum class Fresh : std::size_t { local, keepAwake, providers, notifications, count };
    std::uint64_t freshMark(Fresh data) const { return m_actionsDone[static_cast<std::size_t>(data)]; }
    // An action on the data has published its result.
    void actionDone(Fresh data) { ++m_actionsDone[static_cast<std::size_t>(data)]; }
    bool stillFresh(Fresh data, std::uint64_t mark) const { return freshMark(data) == mark; }

    // Reloads an area's list after an action, whatever became of the action. A successful
    // reload clears the area's error, so the action's own failure is put back unless the reload
    // left a newer one.
    QCoro::Task<void> reloadKeepingFailure(StoreArea area, std::optional<ErrorCopy> failure,
                                           std::function<QCoro::Task<void>()> reload);

    // Runs the task to its end without awaiting it: keeps it running, and reports (but never
    // rethrows) whatever it throws other than a cancellation.
    void detach(QCoro::Task<void> task, const char* what);

    // Announces a change and assigns.
    template <typename T, typename U>
    void publish(T& field, U&& value) {
        announce();
        field = std::forward<U>(value);
    }
    // Announces a change and lets `change` edit the field in place.
    template <typename T, typename F>
    void edit(T& field, F&& change) {
        announce();
        std::forward<F>(change)(field);
    }

    void setPhase(AppPhase value) { publish(m_phase, std::move(value)); }
    void setStep(SetupStep value) { publish(m_step, std::move(value)); }
    void setCompleted(QSet<SetupStep> value) { publish(m_completed, std::move(value)); }
    void setAccountStage(AccountStage value) { publish(m_accountStage, std::move(value)); }
    void setUser(std::optional<HostedUser> value) { publish(m_user, std::move(value)); }
    void setEverSignedIn(bool value) { publish(m_everSignedIn, std::move(value)); }
    void setConnection(ConnectionState value) { publish(m_connection, std::move(value)); }
    void setSignUpAvailable(std::optional<bool> value) { publish(m_signUpAvailable, std::move(value)); }
    void setSessionUnreadable(bool value) { publish(m_sessionUnreadable, std::move(value)); }
    void setLocal(std::optional<LocalAgentStatus> value) { publish(m_local, std::move(value)); }
    void setAgentHealth(std::optional<LocalAgentHealth> value) { publish(m_agentHealth, std::move(value)); }
    void setHelperJob(LocalJobState value) { publish(m_helperJob, std::move(value)); }
    void setMachine(std::optional<MachineView> value) { publish(m_machine, std::move(value)); }
    void setOps(std::optional<MachineOpsView> value) { publish(m_ops, std::move(value)); }
    void setProviders(std::vector<ProviderInstallation> value) { publish(m_providers, std::move(value)); }
    void setDevices(std::optional<DeviceSessionList> value) { publish(m_devices, std::move(value)); }
    void setSecurity(std::optional<AccountSecuritySummary> value) { publish(m_security, std::move(value)); }
    void setSetupCommands(std::vector<SetupCommandSummary> value) { publish(m_setupCommands, std::move(value)); }
    void setMintedCommand(std::optional<MintedSetupCommand> value) { publish(m_mintedCommand, std::move(value)); }
    void setNotificationSettings(std::optional<NotificationSettingsSummary> value) { publish(m_notificationSettings, std::move(value)); }
    void setPairing(PairingState value) { publish(m_pairing, std::move(value)); }
    void setRelease(ReleaseState value) { publish(m_release, std::move(value)); }
    void setLoginItemState(LoginItemState value) { publish(m_loginItemState, std::move(value)); }
    void setEnrollment(EnrollmentState value) { publish(m_enrollment, std::move(value)); }
    void setSetUpFailure(std::optional<ErrorCopy> value) { publish(m_setUpFailure, std::move(value)); }
    void setEmailConfirmed(bool value) { publish(m_emailConfirmed, std::move(value)); }
    void setResendAvailableAt(std::optional<QDateTime> value) { publish(m_resendAvailableAt, std::move(value)); }
    void setLastUpdated(std::optional<QDateTime> value) { publish(m_lastUpdated, std::move(value)); }
    void setActivities(QSet<StoreActivity> value) { publish(m_activities, std::move(value)); }
    void setErrors(QHash<StoreArea, ErrorCopy> value) { publish(m_errors, std::move(value)); }
    void setToast(std::optional<VTToastMessage> value) { publish(m_toast, std::move(value)); }
    void setStepUp(std::optional<StepUpPrompt> value) { publish(m_stepUp, std::move(value)); }
    void setStepUpHosts(QList<QUuid> value) { publish(m_stepUpHosts, std::move(value)); }
    void setSignedOutNotice(std::optional<SignedOutNotice> value) { publish(m_signedOutNotice, std::move(value)); }
    // Builds that ship the recovery helper's self-update set this at construction; tests use
    // it to take that path. A plain field: announces nothing.
    void setAgentSelfUpdate(bool value) { m_agentSelfUpdate = value; }

private:
    void announce();
    static QCoro::Task<void> guarded(QCoro::Task<void> task, QPointer<SetupStore> store, const char* what);
    void taskEnded();

    // After a revision conflict: the full refresh, then the data of the area that conflicted
    // (the refresh does not reload every area, so the conflict would repeat forever).
    QCoro::Task<void> reloadAfterConflict(StoreArea area);
    // The area's own loader, for the areas whose data the refresh does not load.
    QCoro::Task<void> reloadArea(StoreArea area);

    // Start-up (StartUpFlow.cpp).
    QCoro::Task<void> performSetUp();
    // E-mail confirmation (AccountCreationFlow.cpp): the poll's loop, until the token fires,
    // an attempt says stop, the account step leaves the confirmation stage or the store goes.
    QCoro::Task<void> pollConfirmation(CancelToken token);
    // One confirmation at a time: joins the attempt under way and yields its answer, or makes
    // one. With `sentAfterNow`, an attempt already under way that was not confirmed does not
    // count: another one follows it (a link just confirmed the address).
    QCoro::Task<bool> confirmationAnswer(bool sentAfterNow);
    // One attempt: signs in when the address is confirmed; true when the poll should stop.
    QCoro::Task<bool> confirmationAttempt();
    // Connecting (ConnectFlow.cpp): one pass from the installation to `connected`, under the
    // session of `mark`; throws what ends it.
    QCoro::Task<void> connectPass(RunMark mark, std::shared_ptr<ConnectPass> pass);
    // Step-up (StepUpFlow.cpp): installs confirmItsYou as the hosted client's handler.
    void installStepUpHandler();
    QCoro::Task<StepUpStart> requestStepUpChallenge(QString operation, QString binding);
    QCoro::Task<void> completeStepUp(StepUpProof proof, bool retryExpired);
    void setStepUpError(const QString& message);

    Environment m_env;
    AppPhase m_phase{AppPhase::launching};
    SetupStep m_step{SetupStep::welcome};
    QSet<SetupStep> m_completed{};
    AccountMode m_accountMode{AccountMode::create};
    AccountStage m_accountStage{};
    QString m_name{};
    QString m_email{};
    QString m_password{};
    std::optional<HostedUser> m_user{};
    bool m_everSignedIn{false};
    ConnectionState m_connection{ConnectionState::unknown};
    std::optional<bool> m_signUpAvailable{};
    bool m_sessionUnreadable{false};
    std::optional<LocalAgentStatus> m_local{};
    std::optional<LocalAgentHealth> m_agentHealth{};
    LocalJobState m_helperJob{LocalJobState::unknown};
    std::optional<MachineView> m_machine{};
    std::optional<MachineOpsView> m_ops{};
    std::vector<ProviderInstallation> m_providers{};
    std::optional<DeviceSessionList> m_devices{};
    std::optional<AccountSecuritySummary> m_security{};
    std::vector<SetupCommandSummary> m_setupCommands{};
    std::optional<MintedSetupCommand> m_mintedCommand{};
    std::optional<NotificationSettingsSummary> m_notificationSettings{};
    PairingState m_pairing{};
    ReleaseState m_release{};
    // Whether the update hands itself to the recovery helper; no build ships that yet.
    bool m_agentSelfUpdate = agentSelfUpdateShipped;
    LoginItemState m_loginItemState{LoginItemState::disabled};
    EnrollmentState m_enrollment{};
    std::optional<ErrorCopy> m_setUpFailure{};
    // The installation of the shipped agent service while it runs; a second caller awaits it.
    std::optional<QFuture<void>> m_setUpTask;
    bool m_emailConfirmed{false};
    std::optional<QDateTime> m_resendAvailableAt{};
    std::optional<QDateTime> m_lastUpdated{};
    QSet<StoreActivity> m_activities{};
    QHash<StoreArea, ErrorCopy> m_errors{};
    std::optional<VTToastMessage> m_toast{};
    std::optional<StepUpPrompt> m_stepUp{};
    QList<QUuid> m_stepUpHosts{};
    std::optional<SignedOutNotice> m_signedOutNotice{};
    // The suspended step-up request waiting for a receipt or an error (StepUpFlow.cpp).
    std::shared_ptr<StepUpContinuation> m_stepUpContinuation;
    // A confirmation was accepted and has not returned yet (StepUpFlow.cpp): its challenge
    // request may be in flight before any prompt or waiter exists.
    bool m_stepUpInProgress = false;
    // Stops the e-mail confirmation poll while it runs.
    std::optional<CancelToken> m_confirmationTask;
    // The e-mail confirmation attempt under way: its number, and its answer once it ends.
    struct ConfirmationCheck {
        std::uint64_t number = 0;
        QFuture<void> ended;
        std::shared_ptr<bool> stop;
    };
    std::optional<ConfirmationCheck> m_confirmationCheck;
    // Confirmation attempts made so far.
    std::uint64_t m_confirmationChecks = 0;
    // When the phone-pairing code was first shown.
    std::optional<QDateTime> m_pairingStartedAt;
    // A pairing code request is on its way (PairingFlow.cpp).
    bool m_pairingRequested = false;
    // The pause between two e-mail confirmation checks, in seconds.
    double m_confirmationInterval = 5.0;

    // Fires when the connect or reissue that runs now ends (ConnectFlow.cpp, SharingFlow.cpp);
    // fired while none runs.
    CancelToken m_enrollRunEnded;
    // Connects and reissues begun so far: the latest one owns `enrollment` and the busy mark.
    std::uint64_t m_enrollRuns = 0;
    // Sign-outs that have ended the session at the service: a connect or reissue that began
    // before one publishes nothing more (SignOutFlow.cpp).
    std::uint64_t m_signOuts = 0;
    // Sign-outs that have gone past their wait for a running connect (SignOutFlow.cpp).
    std::uint64_t m_signOutsPastWait = 0;
    // The person's own sign-out has asked the service to end the session and has not finished
    // here yet: a request that meets the ended session meanwhile is that sign-out, not one from
    // another device (SignOutFlow.cpp).
    bool m_endingSessionHere = false;
    // Actions done per data a refresh also loads (see Fresh).
    std::array<std::uint64_t, static_cast<std::size_t>(Fresh::count)> m_actionsDone{};

    // A start-up is running (a second start() while it is suspended does nothing).
    bool m_starting = false;
    bool m_changePending = false;
    std::uint64_t m_announcements = 0;
    std::size_t m_runningTasks = 0;
    std::uint64_t m_detachedTasks = 0;
};

} // namespace veltrune
