/*
 * Runs the "confirm it's you" step-up exchange that the hosted client asks for when an operation
 * needs extra proof. installStepUpHandler points the API's stepUpHandler at confirmItsYou through
 * a guarded pointer. confirmItsYou asks for a challenge bound to a hash of the request and returns
 * a granted receipt at once; otherwise it puts up a StepUpPrompt and suspends on a
 * StepUpContinuation. Proofs arrive through submitStepUp or stepUpWithPasskey, and completeStepUp
 * posts them, then resumes the waiter, shows a message, renews an expired challenge or ends the
 * session. m_stepUpInProgress, m_stepUp and m_stepUpContinuation keep a single confirmation alive,
 * and m_stepUpHosts picks which host shows the sheet.
 */
#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedError.h"
#include "hosted/client/StepUpContinuation.h"
#include "hosted/json/StepUpBinding.h"
#include "hosted/store/PasskeyAuthenticating.h"
#include "hosted/store/PasskeyError.h"
#include "hosted/store/StepUpStart.h"

#include <algorithm>
#include <utility>

namespace veltrune {

namespace {

const QString challengePath = QStringLiteral("/v1/account/step-up");
const QString completePath = QStringLiteral("/v1/account/step-up/complete");
// Timeout given to both step-up requests, the challenge and the completion.
constexpr double stepUpTimeout = 20;

// Shown when an expired challenge cannot be renewed, when renewal fails, or when a passkey signed
// a challenge that has since been replaced.
const QString timedOut = QStringLiteral("This confirmation timed out. Try again.");

// The hosted client's handler: the store may be gone by the time the service asks.
QCoro::Task<QString> confirmThroughStore(QPointer<SetupStore> store, StepUpRequirement requirement, QString method,
                                         QString path, std::optional<JSONValue> body) {
    // Throws a cancellation instead of touching a destroyed store, so the hosted client's request
    // is refused.
    if (!store) {
        throw HostedError::cancelled();
    }
    co_return co_await store->confirmItsYou(std::move(requirement), std::move(method), std::move(path),
                                            std::move(body));
}

bool isPasskey(const StepUpProof& proof) { return std::holds_alternative<StepUpProof::Passkey>(proof.value); }
bool isPassword(const StepUpProof& proof) { return std::holds_alternative<StepUpProof::Password>(proof.value); }

// What a failed completion does, decided before anything is awaited.
struct CompletionFailure {
    // renew asks for a fresh challenge, message puts text on the prompt, and signedOut closes the
    // prompt and ends the session.
    enum class Kind { renew, message, signedOut };
    Kind kind = Kind::message;
    QString message;
};

// Rethrows the stored exception to sort it by type and service code. Codes are checked before the
// signed-out case, and anything that is not a HostedError becomes a generic message. An expired
// challenge is renewed only when retryExpired is true, which submitStepUp passes and the recursive
// retry does not, so each submission gets at most one renewal.
CompletionFailure classify(std::exception_ptr failure, const StepUpProof& proof, bool retryExpired) {
    const auto message = [](QString text) { return CompletionFailure{CompletionFailure::Kind::message, std::move(text)}; };
    try {
        std::rethrow_exception(std::move(failure));
    } catch (const HostedError& error) {
        const QString code = error.code().value_or(QString());
        if (code == QStringLiteral("step_up_challenge_invalid")) {
            return retryExpired ? CompletionFailure{CompletionFailure::Kind::renew, {}} : message(timedOut);
        }
        if (code == QStringLiteral("second_factor_invalid")) {
            // Any proof that is not a password, such as a one-time code, gets the code wording.
            return message(isPassword(proof) ? QStringLiteral("That password didn't work.")
                                             : QStringLiteral("That code didn't work. Codes change every 30 seconds."));
        }
        if (code == QStringLiteral("recovery_code_already_used")) {
            return message(QStringLiteral("That recovery code was already used."));
        }
        if (code == QStringLiteral("step_up_attempts_exhausted") ||
            code == QStringLiteral("second_factor_attempts_exhausted") || code == QStringLiteral("rate_limited")) {
            return message(QStringLiteral("Too many tries. Wait a minute and try again."));
        }
        if (code == QStringLiteral("second_factor_not_accepted")) {
            return message(QStringLiteral("That way to confirm isn't turned on for your account."));
        }
        if (error.is<HostedError::SignedOut>()) {
            return CompletionFailure{CompletionFailure::Kind::signedOut, {}};
        }
        // Any other hosted error shows the title that error.copy gives for
        // SetupStore::computerName.
        return message(error.copy(SetupStore::computerName).title);
    } catch (...) {
        return message(QStringLiteral("Something went wrong. Try again."));
    }
}

} // namespace

void SetupStore::installStepUpHandler() {
    // Without an API client there is nothing to hook, so no handler is installed.
    if (!m_env.api) {
        return;
    }
    // The handler captures a QPointer, not this, so a call made after the store is destroyed is
    // refused by confirmThroughStore rather than reaching a dangling pointer.
    const QPointer<SetupStore> self(this);
    m_env.api->stepUpHandler = [self](StepUpRequirement requirement, QString method, QString path,
                                      std::optional<JSONValue> body) {
        return confirmThroughStore(self, std::move(requirement), std::move(method), std::move(path), std::move(body));
    };
}

// ---- Confirming ------------------------------------------------------------------------------

QCoro::Task<QString> SetupStore::confirmItsYou(StepUpRequirement requirement, QString method, QString path,
                                               std::optional<JSONValue> body) {
    // Any of the three means a confirmation is already being fetched, shown or awaited.
    if (m_stepUpInProgress || m_stepUp || m_stepUpContinuation) {
        // One confirmation at a time; the one on screen carries on undisturbed.
        throw HostedError::cancelled();
    }
    // Accepted: in progress until this call returns or throws, whatever way it leaves.
    struct InProgress {
        QPointer<SetupStore> store;
        explicit InProgress(SetupStore* owner) : store(owner) { owner->m_stepUpInProgress = true; }
        // Runs on every exit from the coroutine, including throws, and checks the QPointer because
        // the store may be gone by then.
        ~InProgress() {
            if (store) {
                store->m_stepUpInProgress = false;
            }
        }
    } inProgress(this);
    const QPointer<SetupStore> self(this);

    // The hash ties the challenge to this exact method, path and body; renewal later reuses the
    // hash carried by the challenge instead of recomputing it.
    const QString binding = StepUpBinding::hash(method, path, body);
    const StepUpStart start = co_await requestStepUpChallenge(requirement.operation, binding);
    // The store may have been destroyed while the challenge request was in flight, and every line
    // below touches it.
    if (!self) {
        throw HostedError::cancelled();
    }
    // The service may grant a receipt outright, in which case no prompt is shown.
    if (const auto* granted = start.as<StepUpStart::Receipt>()) {
        co_return QString(granted->receiptId);
    }
    const StepUpChallenge& challenge = start.as<StepUpStart::Challenge>()->challenge;

    StepUpPrompt prompt;
    prompt.id = QUuid::createUuid();
    prompt.operation = requirement.operation;
    prompt.purpose = stepUpPurpose(requirement.operation);
    prompt.challenge = challenge;
    // A passkey is offered only when passkeys exist and are available, the challenge accepts
    // "passkey" and it carries passkey options; if any of these is missing the sheet hides it.
    prompt.passkeyOffered = m_env.passkeys && m_env.passkeys->isAvailable() &&
                            std::find(challenge.accepted.begin(), challenge.accepted.end(),
                                      QStringLiteral("passkey")) != challenge.accepted.end() &&
                            challenge.passkeyOptions.has_value();
    setStepUp(std::move(prompt));

    // Whoever settles the waiter (completion, renewal, cancellation, the store going away)
    // has already cleared the prompt and taken the waiter out of its field.
    m_stepUpContinuation = std::make_shared<StepUpContinuation>();
    // The shared_ptr keeps the waiter alive while a settler resumes it after taking it out of the
    // field.
    co_return co_await m_stepUpContinuation->wait();
}

QCoro::Task<StepUpStart> SetupStore::requestStepUpChallenge(QString operation, QString binding) {
    const JSONValue body = JSONValue::object(
        {{QStringLiteral("operation"), std::move(operation)}, {QStringLiteral("bindingHash"), std::move(binding)}});
    const QByteArray answer = co_await m_env.api->send(QStringLiteral("POST"), challengePath,
                                                       std::vector<URLQueryItem>(), body, true, std::nullopt,
                                                       std::nullopt, false, stepUpTimeout);
    // StepUpStart::fromAnswer decides whether the service answered with a receipt or a challenge.
    co_return StepUpStart::fromAnswer(answer);
}

// ---- Proofs ----------------------------------------------------------------------------------

QCoro::Task<void> SetupStore::submitStepUp(StepUpProof proof) {
    // Ignored with no prompt or while a proof is already being checked, so a double submit posts
    // only once.
    if (!m_stepUp || m_stepUp->working) {
        co_return;
    }
    // Setting working and clearing the last error before the request lets the sheet show progress;
    // setStepUpError clears working again on failure.
    edit(m_stepUp, [](std::optional<StepUpPrompt>& prompt) {
        prompt->working = true;
        prompt->error.reset();
    });
    co_await completeStepUp(std::move(proof), true);
}

QCoro::Task<void> SetupStore::completeStepUp(StepUpProof proof, bool retryExpired) {
    if (!m_stepUp) {
        co_return;
    }
    // A copy, because m_stepUp can be replaced or cleared while the request is awaited; the
    // challenge id sent and the operation and binding used for renewal come from this snapshot.
    const StepUpPrompt prompt = *m_stepUp;
    const QPointer<SetupStore> self(this);
    // Only the prompt this completion was started for may be closed, renewed or told why it
    // failed: by the time an answer comes, that prompt may have been cancelled and another
    // confirmation put up in its place.
    const auto stillShown = [this, &prompt] { return m_stepUp && m_stepUp->id == prompt.id; };
    // The prompt is cleared and the waiter taken out before it is resumed, so whatever the
    // resumption runs finds neither.
    const auto finish = [this](QString receiptId) {
        setStepUp(std::nullopt);
        if (const auto waiter = std::exchange(m_stepUpContinuation, nullptr)) {
            waiter->resume(std::move(receiptId));
        }
    };

    std::optional<StepUpReceipt> receipt;
    std::exception_ptr failure;
    // Every failure, decoding included, is captured instead of thrown, so the self check and
    // classification happen in one place after the await.
    try {
        const JSONValue body = JSONValue::object(
            {{QStringLiteral("challengeId"), prompt.challenge.challengeId}, {QStringLiteral("proof"), proof.json()}});
        const QByteArray answer = co_await m_env.api->send(QStringLiteral("POST"), completePath,
                                                           std::vector<URLQueryItem>(), body, true, std::nullopt,
                                                           std::nullopt, false, stepUpTimeout);
        receipt = HostedAPI::decode<StepUpReceipt>(answer);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    // A receipt for a prompt that is no longer shown is dropped.
    if (receipt) {
        if (stillShown()) {
            finish(receipt->receiptId);
        }
        co_return;
    }

    const CompletionFailure outcome = classify(failure, proof, retryExpired);
    // The prompt is cancelled only if it is still this one, but the session ends either way.
    if (outcome.kind == CompletionFailure::Kind::signedOut) {
        if (stillShown()) {
            cancelStepUp();
        }
        sessionEnded(true);
        co_return;
    }
    if (outcome.kind == CompletionFailure::Kind::message) {
        if (stillShown()) {
            setStepUpError(outcome.message);
        }
        co_return;
    }

    // The challenge expired: ask for a new one bound to the same request.
    if (!stillShown()) {
        co_return;
    }
    // A renewal failure of any kind becomes an empty optional and is shown as a timeout.
    std::optional<StepUpStart> renewed;
    try {
        renewed.emplace(co_await requestStepUpChallenge(prompt.operation, prompt.challenge.bindingHash));
    } catch (...) {
        renewed.reset();
    }
    // Checked again because the store or the prompt could change during the renewal request.
    if (!self || !stillShown()) {
        co_return;
    }
    if (!renewed) {
        setStepUpError(timedOut);
        co_return;
    }
    // Renewal may grant a receipt straight away, which settles the waiter as a normal success.
    if (const auto* granted = renewed->as<StepUpStart::Receipt>()) {
        finish(granted->receiptId);
        co_return;
    }
    const StepUpChallenge challenge = renewed->as<StepUpStart::Challenge>()->challenge;
    // The shown prompt takes the new challenge so that the next attempt answers it.
    edit(m_stepUp, [&challenge](std::optional<StepUpPrompt>& shown) { shown->challenge = challenge; });
    if (isPasskey(proof)) {
        // The passkey signed the old challenge; the user signs the new one.
        setStepUpError(timedOut);
        co_return;
    }
    // Codes and passwords are resent against the new challenge with retryExpired false, so a
    // second expiry turns into the timeout message instead of another renewal.
    co_await completeStepUp(std::move(proof), false);
}

QCoro::Task<void> SetupStore::stepUpWithPasskey() {
    // Requires a prompt that has passkey options and no proof in flight.
    if (!m_stepUp || !m_stepUp->challenge.passkeyOptions || m_stepUp->working) {
        co_return;
    }
    // The id and options are copied because the prompt can change while the passkey assertion is
    // awaited.
    const QUuid promptId = m_stepUp->id;
    const PasskeyAuthenticationOptions options = *m_stepUp->challenge.passkeyOptions;
    const QPointer<SetupStore> self(this);

    std::optional<PasskeyAssertion> assertion;
    bool dismissed = false;
    try {
        assertion = co_await m_env.passkeys->assertPasskey(options);
    } catch (const PasskeyError& error) {
        // Only a user cancellation stays silent; any other failure leaves assertion empty and
        // shows the retry message below.
        dismissed = error.kind() == PasskeyError::Kind::cancelled;
    } catch (...) {
    }
    // An assertion for a prompt that has since been replaced belongs to nobody.
    if (!self || !m_stepUp || m_stepUp->id != promptId || dismissed) {
        co_return;
    }
    if (!assertion) {
        setStepUpError(QStringLiteral("Your passkey didn't work. Try again, or use another way."));
        co_return;
    }
    // The assertion goes through submitStepUp, which sets working and posts it like any other
    // proof.
    co_await submitStepUp(StepUpProof::passkey(std::move(*assertion)));
}

void SetupStore::cancelStepUp() {
    // Clears the sheet first, then resumes the taken-out waiter with a cancellation error; with no
    // waiter, only the sheet is cleared.
    setStepUp(std::nullopt);
    if (const auto waiter = std::exchange(m_stepUpContinuation, nullptr)) {
        waiter->resume(std::make_exception_ptr(HostedError::cancelled()));
    }
}

// Does nothing when the prompt is gone; otherwise it shows the message and clears working so the
// user can try again.
void SetupStore::setStepUpError(const QString& message) {
    if (!m_stepUp) {
        return;
    }
    edit(m_stepUp, [&message](std::optional<StepUpPrompt>& prompt) {
        prompt->error = message;
        prompt->working = false;
    });
}

// ---- Words -----------------------------------------------------------------------------------

QString SetupStore::stepUpPurpose(const QString& operation) {
    // Exact-match linear lookup; any code not listed falls back to "To continue".
    static const std::pair<const char*, const char*> purposes[] = {
        {"passkey.add", "To add a passkey"},
        {"passkey.remove", "To remove a passkey"},
        {"totp.enroll", "To turn on the authenticator app"},
        {"totp.disable", "To turn off the authenticator app"},
        {"recovery_codes.regenerate", "To make new recovery codes"},
        {"password.change", "To change your password"},
        {"email.change", "To change your email"},
        {"account.delete", "To delete your account"},
        {"step_up_policy.change", "To change which actions ask"},
        {"session.revoke", "To sign out a device"},
        {"session.revoke_all", "To sign out all other devices"},
        {"device.pair", "To pair a new device"},
        {"machine.credential_rotate", "To reset a computer's connection"},
        {"machine.credential_reissue", "To reconnect this Mac to Veltrune"},
        {"machine.remove", "To remove a computer"},
        {"machine.enrollment_ticket", "To create a setup command"},
        {"enrollment_token.create", "To create a setup command"},
        {"notification_routing.change", "To change where notifications go"},
        {"command_policy.change", "To change command rules"},
        {"dangerous_command.approve", "To approve a risky command"},
        {"terminal.open", "To open a terminal"},
        {"git.push_protected", "To push to a protected branch"},
        {"port_forward.open", "To open a preview link"},
        {"audit.export", "To export the audit log"},
    };
    for (const auto& [code, purpose] : purposes) {
        if (operation == QLatin1String(code)) {
            return QString::fromUtf8(purpose);
        }
    }
    return QStringLiteral("To continue");
}

// ---- Hosts -----------------------------------------------------------------------------------

void SetupStore::registerStepUpHost(QUuid id) {
    // Moving the id to the end makes the most recently registered host the presenter, and
    // registering twice still leaves one entry.
    edit(m_stepUpHosts, [&id](QList<QUuid>& hosts) {
        hosts.removeAll(id);
        hosts.append(id);
    });
}

void SetupStore::unregisterStepUpHost(QUuid id) {
    // Removing the presenter hands the sheet to the last host still listed.
    edit(m_stepUpHosts, [&id](QList<QUuid>& hosts) { hosts.removeAll(id); });
}

bool SetupStore::presentsStepUp(QUuid id) const {
    // True for at most one host, the last registered, and only while a prompt exists.
    return m_stepUp.has_value() && !m_stepUpHosts.isEmpty() && m_stepUpHosts.last() == id;
}

} // namespace veltrune
