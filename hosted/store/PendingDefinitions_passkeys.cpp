// Temporary until the other flows land: minimal definitions of store methods that the passkey,
// sign-out, pairing and security flows call, so that this branch links and its tests run.
// The flows that own them (SignInCompletion.cpp, SignInFlow.cpp, StatusSummaries.cpp,
// NavigationFlow.cpp) replace this whole file; delete it on merge.
#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/KeyValueStore.h"
#include "hosted/records/LoginSecondFactorChallenge.h"
#include "hosted/store/PasskeyAuthenticating.h"

#include <algorithm>

namespace veltrune {

// Temporary until the other flow lands (SignInCompletion.cpp).
QCoro::Task<void> SetupStore::completeSignIn(QByteArray data, bool newAccount) {
    std::optional<LoginSecondFactorChallenge> challenge;
    try {
        challenge = HostedAPI::decode<LoginSecondFactorChallenge>(data);
    } catch (const HostedError&) {
    }
    if (challenge && challenge->code == QStringLiteral("second_factor_required")) {
        setAccountStage(AccountStage::secondFactor(*challenge));
        co_return;
    }
    const auto session = HostedAPI::decode<HostedSession>(data);
    m_env.api->adopt(session);
    setUser(session.user);
    setEmail(session.user.email);
    setPassword(QString());
    setSessionUnreadable(false);
    setSignedOutNotice(std::nullopt);
    setEverSignedIn(true);
    m_env.defaults->setFlag(true, QStringLiteral("veltrune.hosted.everSignedIn"));
    if (newAccount && m_env.passkeys->isAvailable() &&
        !m_env.defaults->flag(QStringLiteral("veltrune.setup.passkeyOffered"))) {
        setAccountStage(AccountStage::passkeyOffer());
        co_return;
    }
    co_await finishAccountStep();
}

// Temporary until the other flow lands (SignInCompletion.cpp).
QCoro::Task<void> SetupStore::finishAccountStep() {
    setAccountStage(AccountStage::form());
    co_return;
}

// Temporary until the other flow lands (SignInFlow.cpp).
QCoro::Task<void> SetupStore::submitSecondFactor(StepUpProof proof) {
    Action action(this, StoreActivity::secondFactor, StoreArea::account);
    if (!action) {
        co_return;
    }
    const auto* stage = m_accountStage.as<AccountStage::SecondFactor>();
    if (stage == nullptr) {
        co_return;
    }
    JSONValue::Object body = deviceFields();
    body.insert_or_assign(QStringLiteral("challengeId"), JSONValue(stage->challenge.challengeId));
    body.insert_or_assign(QStringLiteral("proof"), proof.json());
    const std::shared_ptr<HostedAPI> api = m_env.api;
    try {
        const QByteArray answer = co_await api->send(QStringLiteral("POST"), QStringLiteral("/v1/account/login"), {},
                                                     JSONValue(std::move(body)), false, std::nullopt, std::nullopt,
                                                     false, 20);
        if (!action) {
            co_return;
        }
        co_await completeSignIn(answer, false);
    } catch (...) {
        action.fail(std::current_exception());
    }
}

// Temporary until the other flow lands (StatusSummaries.cpp).
QString SetupStore::deviceId() {
    const QString key = QStringLiteral("veltrune.hosted.deviceId");
    if (const auto stored = m_env.defaults->text(key)) {
        return *stored;
    }
    const QString created = freshKey();
    m_env.defaults->setText(created, key);
    return created;
}

// Temporary until the other flow lands (StatusSummaries.cpp).
JSONValue::Object SetupStore::deviceFields() {
    return {{QStringLiteral("deviceId"), JSONValue(deviceId())},
            {QStringLiteral("deviceName"), JSONValue(m_env.macName)},
            {QStringLiteral("platform"), JSONValue(QStringLiteral("macos"))}};
}

// Temporary until the other flow lands (NavigationFlow.cpp).
void SetupStore::resetSetupProgress(bool keepAccount) {
    QSet<SetupStep> kept;
    if (keepAccount) {
        for (const SetupStep step : {SetupStep::welcome, SetupStep::account}) {
            if (m_completed.contains(step)) {
                kept.insert(step);
            }
        }
    }
    QList<int> raw;
    for (const SetupStep step : kept) {
        raw.append(SetupSteps::rawValue(step));
    }
    std::sort(raw.begin(), raw.end());
    QStringList texts;
    for (const int value : raw) {
        texts.append(QString::number(value));
    }
    setCompleted(kept);
    m_env.defaults->setText(texts.join(QLatin1Char(',')), QStringLiteral("veltrune.setup.completed"));
    m_env.defaults->setFlag(false, QStringLiteral("veltrune.setup.finished"));
}

} // namespace veltrune
