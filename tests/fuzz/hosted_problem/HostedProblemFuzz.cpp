// Decodes arbitrary bytes as the hosted error envelope: any input must either decode or
// throw DecodingError, never crash or leak.
#include "hosted/client/HostedProblem.h"
#include "hosted/json/JSONDecoding.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    try {
        const auto problem = veltrune::HostedProblem::decode(veltrune::decoding::parse(bytes));
        (void)problem;
    } catch (const veltrune::DecodingError&) {
    }
    return 0;
}
