#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/KeyValueStore.h"
#include "hosted/records/PasskeyChallenges.h"
#include "hosted/store/PasskeyAuthenticating.h"
#include "hosted/store/PasskeyError.h"

namespace veltrune {

// Passkeys of this Mac: signing in with one, answering a sign-in's second step with one,
// adding one to the signed-in account (offered once after a new account's first sign-in, and
// from the account page later), and declining the offer. Each ceremony of the platform runs
// between two calls of the hosted service; its failures become the app's own problems, and a
// dismissed system sheet is a silent cancellation.

namespace {

constexpr double passkeyRequestTimeout = 20;

const QString passkeyOfferedKey = QStringLiteral("veltrune.setup.passkeyOffered");

HostedError appProblem(std::int64_t status, const char* code) {
    return HostedError::problem(HostedProblem::withCode(status, QString::fromLatin1(code)));
}

// What a failed ceremony means to the user: `failed` stands for every platform failure except
// the two with their own meaning.
HostedError ceremonyFailure(const PasskeyError& error, const char* noCredential, const char* failed) {
    switch (error.kind()) {
    case PasskeyError::Kind::cancelled:
        return HostedError::cancelled();
    case PasskeyError::Kind::noCredential:
        return appProblem(0, noCredential);
    case PasskeyError::Kind::failed:
        break;
    }
    return appProblem(0, failed);
}

HostedError assertionFailure(const PasskeyError& error) {
    return ceremonyFailure(error, "passkey_no_credential", "passkey_failed");
}

// Creating a passkey: no credential and any other platform failure both mean it was not saved.
HostedError registrationFailure(const PasskeyError& error) {
    return ceremonyFailure(error, "passkey_registration_failed", "passkey_registration_failed");
}

// The service refused the passkey: whatever it said, the sign-in failed.
HostedError signInRefused() {
    return appProblem(401, "passkey_sign_in_failed");
}

// The request bodies. (Built outside the coroutines: an initializer list in a coroutine's
// full-expression does not compile with g++ 12.)
JSONValue authenticationBody() {
    return JSONValue::object({{QStringLiteral("email"), JSONValue::null()}});
}

JSONValue registrationBody(const QString& label) {
    return JSONValue::object({{QStringLiteral("label"), label}});
}

JSONValue savedPasskeyBody(const QString& challengeId, const QString& label, const PasskeyRegistration& registration) {
    return JSONValue::object({{QStringLiteral("challengeId"), challengeId},
                              {QStringLiteral("label"), label},
                              {QStringLiteral("response"), registration.json()}});
}

// A passkey assertion for a sign-in or its second step. Errors other than PasskeyError pass
// through as thrown.
QCoro::Task<PasskeyAssertion> signedAssertion(std::shared_ptr<PasskeyAuthenticating> passkeys,
                                              PasskeyAuthenticationOptions options) {
    try {
        co_return co_await passkeys->assertPasskey(std::move(options));
    } catch (const PasskeyError& error) {
        throw assertionFailure(error);
    }
}

// A new passkey of this Mac.
QCoro::Task<PasskeyRegistration> createdPasskey(std::shared_ptr<PasskeyAuthenticating> passkeys,
                                                PasskeyRegistrationOptions options) {
    try {
        co_return co_await passkeys->registerPasskey(std::move(options));
    } catch (const PasskeyError& error) {
        throw registrationFailure(error);
    }
}

} // namespace

QCoro::Task<void> SetupStore::signInWithPasskey() {
    const std::shared_ptr<PasskeyAuthenticating> passkeys = m_env.passkeys;
    if (!passkeys->isAvailable()) {
        co_return;
    }
    Action action(this, StoreActivity::passkeySignIn, StoreArea::account);
    if (!action) {
        co_return;
    }
    const std::shared_ptr<HostedAPI> api = m_env.api;
    try {
        const QByteArray started = co_await api->send(
            QStringLiteral("POST"), QStringLiteral("/v1/account/passkeys/authentication"), {},
            authenticationBody(), false, std::nullopt, std::nullopt, false, passkeyRequestTimeout);
        if (!action) {
            co_return;
        }
        const auto challenge = HostedAPI::decode<PasskeyAuthenticationChallenge>(started);

        const PasskeyAssertion assertion = co_await signedAssertion(passkeys, challenge.options);
        if (!action) {
            co_return;
        }

        JSONValue::Object body = deviceFields();
        body.insert_or_assign(QStringLiteral("challengeId"), JSONValue(challenge.challengeId));
        body.insert_or_assign(QStringLiteral("response"), assertion.json());
        QByteArray answer;
        try {
            answer = co_await api->send(QStringLiteral("POST"),
                                        QStringLiteral("/v1/account/passkeys/authentication/complete"), {},
                                        JSONValue(std::move(body)), false, std::nullopt, std::nullopt, false,
                                        passkeyRequestTimeout);
        } catch (const HostedError& error) {
            if (error.is<HostedError::Problem>() && (error.status() == 400 || error.status() == 401)) {
                throw signInRefused();
            }
            throw;
        }
        if (!action) {
            co_return;
        }
        co_await completeSignIn(answer, false);
    } catch (...) {
        action.fail(std::current_exception());
    }
}

QCoro::Task<void> SetupStore::secondFactorWithPasskey() {
    const auto* stage = m_accountStage.as<AccountStage::SecondFactor>();
    if (stage == nullptr || !stage->challenge.passkeyOptions) {
        co_return;
    }
    const PasskeyAuthenticationOptions options = *stage->challenge.passkeyOptions;
    const QPointer<SetupStore> self(this);
    // No busy mark during the ceremony: only sending the proof is guarded (by `secondFactor`).
    std::optional<PasskeyAssertion> assertion;
    std::exception_ptr failure;
    try {
        assertion = co_await signedAssertion(m_env.passkeys, options);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        handle(failure, StoreArea::account, false);
        co_return;
    }
    co_await submitSecondFactor(StepUpProof::passkey(std::move(*assertion)));
}

QCoro::Task<void> SetupStore::addPasskey() {
    const std::shared_ptr<PasskeyAuthenticating> passkeys = m_env.passkeys;
    if (!passkeys->isAvailable() || !m_user) {
        co_return;
    }
    // Decided once, before anything is sent: where the failures show and what success leads to.
    const bool inOffer = m_accountStage.is<AccountStage::PasskeyOffer>();
    const QPointer<SetupStore> self(this);
    bool added = false;
    {
        Action action(this, StoreActivity::passkeyAdd, inOffer ? StoreArea::account : StoreArea::security);
        if (!action) {
            co_return;
        }
        const std::shared_ptr<HostedAPI> api = m_env.api;
        const QString label = m_env.macName;
        try {
            const QByteArray started = co_await api->send(
                QStringLiteral("POST"), QStringLiteral("/v1/account/passkeys/registration"), {},
                registrationBody(label), true, freshKey(), std::nullopt, true, passkeyRequestTimeout);
            if (!action) {
                co_return;
            }
            const auto challenge = HostedAPI::decode<PasskeyRegistrationChallenge>(started);

            const PasskeyRegistration registration = co_await createdPasskey(passkeys, challenge.options);
            if (!action) {
                co_return;
            }

            const JSONValue saved = savedPasskeyBody(challenge.challengeId, label, registration);
            co_await api->send(QStringLiteral("POST"), QStringLiteral("/v1/account/passkeys"), {}, saved, true,
                               std::nullopt, std::nullopt, false, passkeyRequestTimeout);
            if (!action) {
                co_return;
            }
            setToast(VTToastMessage(QStringLiteral("Passkey added"), QStringLiteral("person.badge.key"),
                                    VTRole::success));
            added = true;
        } catch (...) {
            action.fail(std::current_exception());
        }
    } // the busy mark goes here, before what follows a success
    if (!self || !added) {
        co_return;
    }
    if (inOffer) {
        m_env.defaults->setFlag(true, passkeyOfferedKey);
        co_await finishAccountStep();
    } else {
        co_await loadSecurity();
    }
}

QCoro::Task<void> SetupStore::skipPasskeyOffer() {
    m_env.defaults->setFlag(true, passkeyOfferedKey);
    co_await finishAccountStep();
}

} // namespace veltrune
