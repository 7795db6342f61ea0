#include "hosted/store/SetupStore.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/client/KeyValueStore.h"
#include "hosted/store/PasskeyAuthenticating.h"
#include "hosted/store/SignInAnswer.h"

namespace veltrune {

namespace {

const QString everSignedInKey = QStringLiteral("veltrune.hosted.everSignedIn");
const QString passkeyOfferedKey = QStringLiteral("veltrune.setup.passkeyOffered");
const QString finishedKey = QStringLiteral("veltrune.setup.finished");

} // namespace

QCoro::Task<void> SetupStore::completeSignIn(QByteArray data, bool newAccount) {
    SignInAnswer answer = SignInAnswer::read(data);
    if (auto* challenge = std::get_if<LoginSecondFactorChallenge>(&answer.value)) {
        setAccountStage(AccountStage::secondFactor(std::move(*challenge)));
        co_return;
    }
    const HostedSession session = std::get<HostedSession>(std::move(answer.value));
    // Saved first: when the keychain refuses it, nothing here changes.
    m_env.api->adopt(session);

    if (m_confirmationTask) {
        m_confirmationTask->cancel();
    }
    setUser(session.user);
    setEmail(session.user.email);
    setPassword(QString());
    setSessionUnreadable(false);
    setSignedOutNotice(std::nullopt);
    setEverSignedIn(true);
    m_env.defaults->setFlag(true, everSignedInKey);
    // Someone who began at the account step has passed the welcome step too.
    markCompleted(SetupStep::welcome);

    if (newAccount && m_env.passkeys->isAvailable() && !m_env.defaults->flag(passkeyOfferedKey)) {
        setAccountStage(AccountStage::passkeyOffer());
        co_return;
    }
    co_await finishAccountStep();
}

QCoro::Task<void> SetupStore::finishAccountStep() {
    setAccountStage(AccountStage::form());
    markCompleted(SetupStep::account);
    if (!m_env.defaults->flag(finishedKey)) {
        // First time through on this computer: the wizard goes on, connecting as it enters.
        go(SetupStep::thisMac);
        co_return;
    }
    // The wizard was finished here before: reconnect, and go back to the dashboard when that
    // worked.
    const QPointer<SetupStore> self(this);
    co_await connectThisMac();
    if (!self) {
        co_return;
    }
    if (enrolled()) {
        setPhase(AppPhase::dashboard);
    } else {
        go(SetupStep::thisMac);
    }
}

} // namespace veltrune
