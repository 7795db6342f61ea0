#include "hosted/store/SignInAnswer.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/json/JSONDecoding.h"

#include <optional>

namespace veltrune {

namespace {

// A first look at the answer: its "code", when it is an object with a text there. Anything
// that cannot be looked at this way counts as no code.
std::optional<QString> probeCode(const QByteArray& data) {
    try {
        return decoding::optional<QString>(decoding::parse(data), "code");
    } catch (const DecodingError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return std::nullopt;
}

} // namespace

SignInAnswer SignInAnswer::read(const QByteArray& data) {
    if (probeCode(data) == QStringLiteral("second_factor_required")) {
        return {HostedAPI::decode<LoginSecondFactorChallenge>(data)};
    }
    return {HostedAPI::decode<HostedSession>(data)};
}

} // namespace veltrune
