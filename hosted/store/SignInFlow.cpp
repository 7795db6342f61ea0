/*
 * Runs the account step's sign-in actions: password sign-in, a password-reset request, and
 * answering or cancelling a second-factor challenge. Every request runs under an Action for the
 * account area and returns early once that Action no longer holds. Answers from the login path go
 * to completeSignIn, which either stores a new challenge stage or adopts the session. The
 * second-factor calls depend on the challenge stored there.
 */
#include "hosted/store/SetupStore.h"

#include "hosted/store/AccountRequests.h"
#include "hosted/store/SetupFlow.h"

namespace veltrune {

QCoro::Task<void> SetupStore::signIn() {
    if (!signInReady()) {
        co_return;
    }
    // Starts from deviceFields, so both login requests carry the same device details.
    JSONValue::Object body = deviceFields();
    // The email is trimmed here, unlike the password.
    body[QStringLiteral("email")] = trimmedEmail();
    // Sent exactly as typed: blanks around a password are part of it.
    body[QStringLiteral("password")] = m_password;

    Action action(this, StoreActivity::signIn, StoreArea::account);
    if (!action) {
        co_return;
    }
    try {
        const QByteArray answer =
            co_await AccountRequests::post(*m_env.api, AccountRequests::loginPath, JSONValue(std::move(body)));
        if (!action) {
            co_return;
        }
        // newAccount is false here, so completeSignIn never offers a passkey after an ordinary
        // sign-in.
        co_await completeSignIn(answer, false);
    } catch (...) {
        action.fail(std::current_exception());
    }
}

QCoro::Task<void> SetupStore::requestPasswordReset() {
    // An implausible address is rejected before any request, writing the account error directly
    // without an Action.
    if (!SetupFlow::emailPlausible(m_email)) {
        edit(m_errors, [](QHash<StoreArea, ErrorCopy>& errors) {
            errors.insert(StoreArea::account,
                          ErrorCopy{QStringLiteral("Enter your email first."),
                                    QStringLiteral("The reset link goes to that address."), ErrorCopy::Fix::none,
                                    std::nullopt, false});
        });
        co_return;
    }
    // The toast names the address the request went to, even when the field changes meanwhile.
    const QString address = trimmedEmail();
    const JSONValue body = JSONValue::object({{QStringLiteral("email"), address}});
    Action action(this, StoreActivity::resendEmail, StoreArea::account);
    if (!action) {
        co_return;
    }
    try {
        co_await AccountRequests::post(*m_env.api, AccountRequests::resetPath, body);
        if (!action) {
            co_return;
        }
        // The wording neither confirms nor denies that the address has an account.
        setToast(VTToastMessage(QStringLiteral("If ") + address + QStringLiteral(" has an account, a reset link is on its way."),
                                QStringLiteral("envelope"), VTRole::info));
    } catch (...) {
        action.fail(std::current_exception());
    }
}

QCoro::Task<void> SetupStore::submitSecondFactor(StepUpProof proof) {
    // Does nothing unless a second-factor challenge is pending.
    const auto* pending = m_accountStage.as<AccountStage::SecondFactor>();
    if (pending == nullptr) {
        co_return;
    }
    // The id is copied before the await, because completeSignIn may replace the stage.
    const QString challengeId = pending->challenge.challengeId;
    JSONValue::Object body = deviceFields();
    body[QStringLiteral("challengeId")] = challengeId;
    body[QStringLiteral("proof")] = proof.json();

    Action action(this, StoreActivity::secondFactor, StoreArea::account);
    if (!action) {
        co_return;
    }
    try {
        const QByteArray answer =
            co_await AccountRequests::post(*m_env.api, AccountRequests::loginPath, JSONValue(std::move(body)));
        if (!action) {
            co_return;
        }
        // Possibly another challenge, which replaces this one.
        co_await completeSignIn(answer, false);
    } catch (...) {
        // The challenge stays, so another code can be tried.
        action.fail(std::current_exception());
    }
}

void SetupStore::cancelSecondFactor() {
    // Drops the pending challenge and its error, so the next attempt starts again from the
    // password form.
    setAccountStage(AccountStage::form());
    clearError(StoreArea::account);
}

} // namespace veltrune
