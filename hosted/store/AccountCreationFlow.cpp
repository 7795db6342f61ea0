#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedError.h"
#include "hosted/local/VeltruneLinks.h"
#include "hosted/store/AccountRequests.h"
#include "hosted/store/SetupFlow.h"

#include <QCoroFuture>
#include <QPromise>

namespace veltrune {

namespace {

// How long a confirmation e-mail must wait before it may be sent again.
constexpr qint64 resendCooldownSeconds = 60;
// The pause between two confirmation attempts, and after the service asked us to slow down.
constexpr double pollSeconds = 5.0;
constexpr double rateLimitedPollSeconds = 30.0;
// Lets the "confirmed" state show before the sign-in moves the screen on.
constexpr double confirmedPauseSeconds = 1.2;

// Spaces and tabs (the Unicode space separators and the tab), not line breaks.
bool isBlank(QChar character) {
    return character == QLatin1Char('\t') || character.category() == QChar::Separator_Space;
}

QString withoutBlanksAround(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlank(text[start])) {
        ++start;
    }
    while (end > start && isBlank(text[end - 1])) {
        --end;
    }
    return text.mid(start, end - start);
}

// The account step's own messages: no fix, no code.
ErrorCopy notice(const QString& title, const QString& body) {
    return ErrorCopy{title, body, ErrorCopy::Fix::none, std::nullopt, false};
}

} // namespace

// ---- Readiness of the account form -----------------------------------------------------------

QString SetupStore::trimmedEmail() const {
    return m_email.trimmed();
}

bool SetupStore::signUpPaused() const {
    return m_signUpAvailable == false;
}

bool SetupStore::createAccountReady() const {
    return !signUpPaused() && !withoutBlanksAround(m_name).isEmpty() && SetupFlow::emailPlausible(m_email) &&
           SetupFlow::passwordAcceptable(m_password);
}

bool SetupStore::signInReady() const {
    return SetupFlow::emailPlausible(m_email) && !m_password.isEmpty();
}

// ---- Registering ------------------------------------------------------------------------------

QCoro::Task<void> SetupStore::createAccount() {
    if (!createAccountReady()) {
        co_return;
    }
    const QString address = trimmedEmail();
    const JSONValue body = JSONValue::object({
        {QStringLiteral("email"), address},
        {QStringLiteral("password"), m_password},
        {QStringLiteral("displayName"), m_name.trimmed()},
    });
    Action action(this, StoreActivity::createAccount, StoreArea::account);
    if (!action) {
        co_return;
    }
    try {
        co_await AccountRequests::post(*m_env.api, AccountRequests::registerPath, body);
        if (!action) {
            co_return;
        }
        setEmailConfirmed(false);
        setResendAvailableAt(m_env.now().addSecs(resendCooldownSeconds));
        setAccountStage(AccountStage::confirmEmail(address));
        startConfirmationPolling();
    } catch (...) {
        // The service cannot send mail now: new accounts wait until it can.
        if (action && HostedError::from(std::current_exception()).code() == QStringLiteral("email_delivery_unavailable")) {
            setSignUpAvailable(false);
        }
        action.fail(std::current_exception());
    }
}

// ---- Waiting for the confirmation ---------------------------------------------------------------

void SetupStore::startConfirmationPolling() {
    if (m_confirmationTask) {
        m_confirmationTask->cancel();
    }
    if (!m_env.autoPoll) {
        return;
    }
    const CancelToken token;
    m_confirmationTask = token;
    detach(pollConfirmation(token), "The e-mail confirmation poll");
}

QCoro::Task<void> SetupStore::pollConfirmation(CancelToken token) {
    const QPointer<SetupStore> self(this);
    for (;;) {
        if (token.isCancelled() || !self) {
            co_return;
        }
        const double interval = m_confirmationInterval;
        bool slept = true;
        try {
            co_await m_env.sleep(interval, token);
        } catch (...) {
            slept = false;
        }
        if (!slept || !self || token.isCancelled() || !m_accountStage.is<AccountStage::ConfirmEmail>()) {
            co_return;
        }
        if (co_await checkEmailConfirmation()) {
            co_return;
        }
    }
}

// The link, a pasted link, the poll and the screen's check when the app becomes active all
// confirm through here: one attempt at a time, so one confirmation signs in once.
QCoro::Task<bool> SetupStore::checkEmailConfirmation() {
    co_return co_await confirmationAnswer(false);
}

QCoro::Task<bool> SetupStore::confirmationAnswer(bool sentAfterNow) {
    const QPointer<SetupStore> self(this);
    const std::uint64_t madeSoFar = m_confirmationChecks;
    while (m_confirmationCheck && !m_confirmationCheck->ended.isFinished()) {
        const ConfirmationCheck running = *m_confirmationCheck;
        co_await running.ended;
        if (!self) {
            co_return true;
        }
        const bool stop = *running.stop;
        if (stop || !sentAfterNow || running.number > madeSoFar) {
            co_return stop;
        }
        // Asked before the address was confirmed, and not confirmed then: ask again, unless
        // another caller already does.
    }
    const std::uint64_t number = ++m_confirmationChecks;
    QPromise<void> ended;
    ended.start();
    const auto stop = std::make_shared<bool>(true);
    m_confirmationCheck = ConfirmationCheck{number, ended.future(), stop};
    std::exception_ptr failure;
    try {
        *stop = co_await confirmationAttempt();
    } catch (...) {
        failure = std::current_exception();
    }
    ended.finish();
    if (self && m_confirmationCheck && m_confirmationCheck->number == number) {
        m_confirmationCheck.reset();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return *stop;
}

QCoro::Task<bool> SetupStore::confirmationAttempt() {
    const auto* waiting = m_accountStage.as<AccountStage::ConfirmEmail>();
    if (waiting == nullptr || m_password.isEmpty()) {
        co_return true;
    }
    JSONValue::Object body = deviceFields();
    body[QStringLiteral("email")] = waiting->email;
    body[QStringLiteral("password")] = m_password;

    const QPointer<SetupStore> self(this);
    std::exception_ptr failure;
    try {
        const QByteArray answer = co_await AccountRequests::post(*m_env.api, AccountRequests::loginPath,
                                                                  JSONValue(std::move(body)));
        if (!self) {
            co_return true;
        }
        m_confirmationInterval = pollSeconds;
        setEmailConfirmed(true);
        try {
            co_await m_env.sleep(confirmedPauseSeconds, CancelToken());
        } catch (...) {
            // The pause is only for the eye; the sign-in goes on.
        }
        if (!self) {
            co_return true;
        }
        co_await completeSignIn(answer, true);
        if (!self) {
            co_return true;
        }
        // Signed in, or on to the second step: either way the confirmation screen is left and
        // the password it kept for the poll is not needed any more.
        setPassword(QString());
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return true;
    }

    const HostedError error = HostedError::from(failure);
    if (error.is<HostedError::Offline>()) {
        setConnection(ConnectionState::offline);
    } else if (error.is<HostedError::Unreachable>()) {
        setConnection(ConnectionState::unreachable);
    } else if (error.code() == QStringLiteral("rate_limited")) {
        m_confirmationInterval = rateLimitedPollSeconds;
    } else if (error.code() == QStringLiteral("invalid_credentials")) {
        // The address is confirmed but this password does not open the account.
        setAccountMode(AccountMode::signIn);
        setAccountStage(AccountStage::form());
        setPassword(QString());
        edit(m_errors, [](QHash<StoreArea, ErrorCopy>& errors) {
            errors.insert(StoreArea::account,
                          notice(QStringLiteral("Your email is confirmed."), QStringLiteral("Sign in to continue.")));
        });
        co_return true;
    }
    // "email_verification_required" (not confirmed yet) and everything else: try again later.
    co_return false;
}

QCoro::Task<void> SetupStore::resendConfirmation() {
    const auto* waiting = m_accountStage.as<AccountStage::ConfirmEmail>();
    if (waiting == nullptr) {
        co_return;
    }
    if (m_resendAvailableAt && *m_resendAvailableAt > m_env.now()) {
        co_return;
    }
    const JSONValue body = JSONValue::object({{QStringLiteral("email"), waiting->email}});
    Action action(this, StoreActivity::resendEmail, StoreArea::account);
    if (!action) {
        co_return;
    }
    try {
        co_await AccountRequests::post(*m_env.api, AccountRequests::resendPath, body);
        if (!action) {
            co_return;
        }
        setResendAvailableAt(m_env.now().addSecs(resendCooldownSeconds));
        setToast(VTToastMessage(QStringLiteral("Sent again"), QStringLiteral("envelope"), VTRole::success));
    } catch (...) {
        action.fail(std::current_exception());
    }
}

void SetupStore::changeEmail() {
    if (m_confirmationTask) {
        m_confirmationTask->cancel();
    }
    setAccountMode(AccountMode::create);
    setAccountStage(AccountStage::form());
    setEmailConfirmed(false);
    // The password was kept only for the poll; the new address starts with a fresh one.
    setPassword(QString());
}

// ---- Confirmation links ---------------------------------------------------------------------------

QCoro::Task<void> SetupStore::confirmEmailLink(QString link) {
    if (const std::optional<QString> token = VeltruneLinks::parse(link).token()) {
        co_await confirmEmailToken(*token);
        co_return;
    }
    edit(m_errors, [](QHash<StoreArea, ErrorCopy>& errors) {
        errors.insert(StoreArea::account, notice(QStringLiteral("That isn't a Veltrune confirmation link."),
                                                 QStringLiteral("Copy the whole link from the email and paste it here.")));
    });
}

QCoro::Task<void> SetupStore::confirmEmailToken(QString token) {
    const JSONValue body = JSONValue::object({{QStringLiteral("token"), token}});
    Action action(this, StoreActivity::verifyLink, StoreArea::account);
    if (!action) {
        co_return;
    }
    try {
        co_await AccountRequests::post(*m_env.api, AccountRequests::verifyPath, body);
        if (!action) {
            co_return;
        }
        if (m_accountStage.is<AccountStage::ConfirmEmail>() && !m_password.isEmpty()) {
            // Still waiting with the password at hand: sign in at once, or let the attempt
            // already under way do it.
            co_await confirmationAnswer(true);
        } else if (!m_user) {
            setAccountMode(AccountMode::signIn);
            setAccountStage(AccountStage::form());
            setToast(VTToastMessage(QStringLiteral("Email confirmed. Sign in to continue."),
                                    QStringLiteral("checkmark.circle"), VTRole::success));
        } else {
            setToast(VTToastMessage(QStringLiteral("Email confirmed."), QStringLiteral("checkmark.circle"),
                                    VTRole::success));
        }
    } catch (...) {
        action.fail(std::current_exception());
    }
}

QCoro::Task<void> SetupStore::handleIncoming(QUrl url) {
    const VeltruneLinks::Incoming incoming = VeltruneLinks::parse(url.toString(QUrl::FullyEncoded));
    if (const std::optional<QString> token = incoming.token()) {
        if (m_phase == AppPhase::dashboard && !m_user) {
            signInAgain();
        }
        co_await confirmEmailToken(*token);
    } else if (incoming.is<VeltruneLinks::Incoming::Pairing>()) {
        setToast(VTToastMessage(QStringLiteral("Pairing links open Veltrune on your phone."), QStringLiteral("iphone"),
                                VTRole::info));
    }
}

} // namespace veltrune
