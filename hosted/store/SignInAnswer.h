#pragma once

#include "hosted/client/HostedSession.h"
#include "hosted/records/LoginSecondFactorChallenge.h"

#include <QByteArray>

#include <variant>

namespace veltrune {

// What the hosted service answered to a sign-in (password, second step, passkey, e-mail
// confirmation): a second step to take, or the session.
struct SignInAnswer {
    std::variant<LoginSecondFactorChallenge, HostedSession> value;

    // An answer whose "code" is "second_factor_required" is the challenge; any other answer
    // (another code, a "code" that is not text, no object at all) must be a session. Throws
    // HostedError::invalidResponse when the answer is not what it must be.
    static SignInAnswer read(const QByteArray& data);
};

} // namespace veltrune
