// Reads arbitrary sign-in answers the way every sign-in ends: SignInAnswer::read must give a
// challenge or a session, or throw HostedError::invalidResponse, nothing else; a challenge is
// only ever read from an answer whose code asks for the second step.
#include "hosted/client/HostedError.h"
#include "hosted/store/SignInAnswer.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const veltrune::SignInAnswer read = veltrune::SignInAnswer::read(answer);
        if (const auto* challenge = std::get_if<veltrune::LoginSecondFactorChallenge>(&read.value)) {
            if (challenge->code != QStringLiteral("second_factor_required")) {
                std::abort();
            }
        }
    } catch (const veltrune::HostedError& error) {
        if (!(error == veltrune::HostedError::invalidResponse())) {
            std::abort();
        }
    }
    return 0;
}
