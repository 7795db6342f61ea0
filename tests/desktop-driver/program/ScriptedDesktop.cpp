#include "ScriptedDesktop.h"

#include <stdexcept>
#include <thread>

nlohmann::json ScriptedDesktop::run(const char* op) const {
    const auto nanoseconds = [] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    const auto started = nanoseconds();
    std::this_thread::sleep_for(m_delay);
    return {{"op", op}, {"startedNs", started}, {"endedNs", nanoseconds()}};
}

nlohmann::json ScriptedDesktop::archive(const veltrune::driver::Arguments&) {
    run("archive");
    throw std::runtime_error("platform failure");
}
