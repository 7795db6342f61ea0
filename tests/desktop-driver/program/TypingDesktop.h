#pragma once

#include "desktop-driver/desktop/DesktopOperating.h"

#include <cstdint>

// Desktop operations for the driver's test build that type: "submit" types its "text" with
// X Test keys into the windows of the process `pid` (on the display in DISPLAY) and answers
// whether it arrived. The field it reads back never shows anything, so typing stays under
// way (keycodes bound, locks let go of) until it stalls: the state a driver ended meanwhile
// leaves behind. The other operations answer an empty object.
class TypingDesktop final : public veltrune::driver::DesktopOperating {
public:
    explicit TypingDesktop(std::int32_t pid) : m_pid(pid) {}

    nlohmann::json state() override { return nlohmann::json::object(); }
    nlohmann::json statuses(const std::vector<std::string>&, const std::optional<std::string>&) override {
        return nlohmann::json::object();
    }
    nlohmann::json sessions() override { return nlohmann::json::object(); }
    nlohmann::json readInteraction(const std::string&, const std::optional<std::string>&) override {
        return nlohmann::json::object();
    }
    nlohmann::json submit(const veltrune::driver::Arguments& args) override;
    nlohmann::json stop(const veltrune::driver::Arguments&) override { return nlohmann::json::object(); }
    nlohmann::json answer(const veltrune::driver::Arguments&) override { return nlohmann::json::object(); }
    nlohmann::json rename(const veltrune::driver::Arguments&) override { return nlohmann::json::object(); }
    nlohmann::json archive(const veltrune::driver::Arguments&) override { return nlohmann::json::object(); }

private:
    std::int32_t m_pid;
};
