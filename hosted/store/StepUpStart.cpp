#include "hosted/store/StepUpStart.h"

#include "hosted/client/HostedAPI.h"
#include "hosted/json/JSONDecoding.h"

namespace veltrune {

namespace {

// The first look at a challenge answer: a receipt granted at once has no challenge id.
struct ChallengeProbe {
    std::optional<QString> challengeId;
    std::optional<QString> receiptId;

    static ChallengeProbe decode(const nlohmann::json& json) {
        return {decoding::optional<QString>(json, "challengeId"), decoding::optional<QString>(json, "receiptId")};
    }
};

} // namespace

StepUpStart StepUpStart::fromAnswer(const QByteArray& answer) {
    const auto probe = HostedAPI::decode<ChallengeProbe>(answer);
    if (!probe.challengeId && probe.receiptId) {
        return Receipt{*probe.receiptId};
    }
    return Challenge{HostedAPI::decode<StepUpChallenge>(answer)};
}

} // namespace veltrune
