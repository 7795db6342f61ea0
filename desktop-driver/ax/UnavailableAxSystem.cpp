/*
 * Hands out a fresh silent application for any pid: it reads no attribute, refuses every write and
 * action, and ignores timeouts.
 */
#include "desktop-driver/ax/UnavailableAxSystem.h"

namespace veltrune::driver {

namespace {

class SilentApp final : public AxApp {
public:
    std::optional<AxValue> attribute(const std::string&) const override { return std::nullopt; }
    bool setAttribute(const std::string&, const AxValue&) override { return false; }
    bool perform(const std::string&) override { return false; }
    // Identity is by address, so two silent apps never count as the same element.
    bool isSame(const AxNode& other) const override { return this == &other; }
    void setMessagingTimeout(double) override {}
};

} // namespace

std::shared_ptr<AxApp> UnavailableAxSystem::application(std::int32_t) { return std::make_shared<SilentApp>(); }

} // namespace veltrune::driver
