// Reads arbitrary answers the way step-up confirmation does: a challenge request's answer
// gives a challenge or a receipt, a completion's answer a receipt. Each either yields its
// value or throws HostedError::invalidResponse, nothing else.
#include "hosted/client/HostedAPI.h"
#include "hosted/records/StepUpChallenge.h"
#include "hosted/store/StepUpStart.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

bool isInvalidResponse(const veltrune::HostedError& error) { return error == veltrune::HostedError::invalidResponse(); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray answer(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const veltrune::StepUpStart start = veltrune::StepUpStart::fromAnswer(answer);
        const auto* challenge = start.as<veltrune::StepUpStart::Challenge>();
        const auto* receipt = start.as<veltrune::StepUpStart::Receipt>();
        if ((challenge == nullptr) == (receipt == nullptr)) {
            std::abort();
        }
    } catch (const veltrune::HostedError& error) {
        if (!isInvalidResponse(error)) {
            std::abort();
        }
    }
    try {
        const auto receipt = veltrune::HostedAPI::decode<veltrune::StepUpReceipt>(answer);
        (void)receipt;
    } catch (const veltrune::HostedError& error) {
        if (!isInvalidResponse(error)) {
            std::abort();
        }
    }
    return 0;
}
