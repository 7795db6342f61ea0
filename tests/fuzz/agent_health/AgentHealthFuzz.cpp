// Decodes arbitrary bytes as the local health endpoint's answer: the result is none or the
// agent's health, never a crash or a leak.
#include "hosted/local/LocalAgentHealth.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto health = veltrune::LocalAgentHealth::fromAnswer(bytes);
    if (health && health->service != veltrune::LocalAgentHealth::agentService()) {
        std::abort();
    }
    return 0;
}
