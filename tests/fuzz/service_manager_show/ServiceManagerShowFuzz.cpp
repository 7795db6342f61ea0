// Reads arbitrary bytes as what `systemctl --user show` printed: the unit state and the job
// state must agree, and nothing may crash or leak.
#include "hosted/local/ProcessAgentControl.h"
#include "platform/ServiceManager.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto state = veltrune::ServiceManager::parseShow(bytes);
    const auto job = veltrune::ProcessAgentControl::jobState(bytes);
    if ((job == veltrune::LocalJobState::running) != state.running()) {
        std::abort();
    }
    return 0;
}
