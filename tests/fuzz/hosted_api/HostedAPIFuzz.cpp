// Reads arbitrary answers the way the hosted client does: the first two bytes pick an HTTP
// status, the rest is the body. problem() must never fail and always keep the HTTP status;
// decode() must give a record or throw HostedError::invalidResponse, nothing else.
#include "hosted/client/HostedAPI.h"
#include "hosted/client/HostedSession.h"
#include "hosted/records/MachineView.h"
#include "hosted/records/StepUpChallenge.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

template <typename T>
void decodeOrInvalid(const QByteArray& body) {
    try {
        const T record = veltrune::HostedAPI::decode<T>(body);
        (void)record;
    } catch (const veltrune::HostedError& error) {
        if (!(error == veltrune::HostedError::invalidResponse())) {
            std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const int status = (data[0] << 8 | data[1]) % 600;
    const QByteArray body(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));

    const veltrune::HostedProblem problem = veltrune::HostedAPI::problem(body, status);
    if (problem.status != status || problem.code.isNull()) {
        std::abort();
    }

    decodeOrInvalid<veltrune::HostedSession>(body);
    decodeOrInvalid<std::vector<veltrune::MachineView>>(body);
    decodeOrInvalid<veltrune::StepUpChallenge>(body);
    return 0;
}
