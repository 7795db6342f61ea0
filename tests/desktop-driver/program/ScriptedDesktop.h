#pragma once

#include "desktop-driver/desktop/DesktopOperating.h"

#include <chrono>

// Desktop operations for the driver's test build: each one takes `delay` and answers with
// its name and when it started and ended on the machine's monotonic clock (nanoseconds),
// so a test can see how long it ran and whether two of them overlapped. "archive" fails
// with an error that is not the driver's own, as a platform failure would.
class ScriptedDesktop final : public veltrune::driver::DesktopOperating {
public:
    explicit ScriptedDesktop(std::chrono::milliseconds delay) : m_delay(delay) {}

    nlohmann::json state() override { return run("state"); }
    nlohmann::json statuses(const std::vector<std::string>&, const std::optional<std::string>&) override {
        return run("statuses");
    }
    nlohmann::json sessions() override { return run("sessions"); }
    nlohmann::json readInteraction(const std::string&, const std::optional<std::string>&) override {
        return run("readInteraction");
    }
    nlohmann::json submit(const veltrune::driver::Arguments&) override { return run("submit"); }
    nlohmann::json stop(const veltrune::driver::Arguments&) override { return run("stop"); }
    nlohmann::json answer(const veltrune::driver::Arguments&) override { return run("answer"); }
    nlohmann::json rename(const veltrune::driver::Arguments&) override { return run("rename"); }
    nlohmann::json archive(const veltrune::driver::Arguments&) override;

private:
    nlohmann::json run(const char* op) const;

    std::chrono::milliseconds m_delay;
};
