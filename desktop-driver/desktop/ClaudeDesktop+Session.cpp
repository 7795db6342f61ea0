// Attaching to Claude Desktop: trust, the running (or started) app, its version, its
// application element and its Code window.
#include "desktop-driver/desktop/ClaudeDesktop.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/desktop/Labels.h"
#include "desktop-driver/protocol/DriverError.h"

namespace veltrune::driver {

namespace {

constexpr double messagingTimeout = 3.0;
constexpr double windowPollInterval = 0.25;
constexpr double windowWaitWithLaunch = 30.0;
constexpr double windowWaitWithoutLaunch = 2.0;
constexpr double windowWaitAfterCodeSwitch = 5.0;
constexpr double launchTimeout = 30.0;

} // namespace

ClaudeDesktop::Session ClaudeDesktop::session(bool launch) {
    if (!m_platform.trust->isTrusted()) {
        throw DriverError::notTrusted();
    }
    std::optional<RunningApp> app = m_platform.locator->running();
    if (!app) {
        if (!launch) {
            throw DriverError::appNotRunning();
        }
        app = this->launch();
    }
    const std::optional<std::string> appVersion = version(app);
    gate(appVersion);

    const std::shared_ptr<AxApp> root = m_platform.accessibility->application(app->pid);
    root->setMessagingTimeout(messagingTimeout);
    if (m_manualAccessibilityPid != app->pid) {
        root->setAttribute("AXManualAccessibility", true);
        m_manualAccessibilityPid = app->pid;
    }

    AxElement window;
    const auto codeWindowShown = [&] {
        window = codeWindow(root);
        return window != nullptr;
    };
    AX::wait(clock(), launch ? windowWaitWithLaunch : windowWaitWithoutLaunch, windowPollInterval, codeWindowShown);
    if (!window && launch) {
        const AxElement codeSwitch = AX::first(root, [](const AxElement& element) {
            return AX::role(element) == "AXRadioButton" && AX::desc(element) == Labels::codeMode;
        });
        if (codeSwitch) {
            AX::press(codeSwitch);
            AX::wait(clock(), windowWaitAfterCodeSwitch, windowPollInterval, codeWindowShown);
        }
    }
    if (!window) {
        throw DriverError::labelMissing(DriverError::codeWindowDescription());
    }
    return {*app, root, window, appVersion.value_or(std::string())};
}

RunningApp ClaudeDesktop::launch() {
    const auto location = installedURL();
    if (!location) {
        throw DriverError::appMissing();
    }
    const auto app = m_platform.locator->open(*location, launchTimeout);
    if (!app) {
        throw DriverError::appCouldNotStart();
    }
    return *app;
}

void ClaudeDesktop::sendKey(const Session& session, std::uint16_t keyCode, const DriverError& instead) {
    switch (AX::key(*m_platform.keys, keyCode, session.app.pid)) {
    case KeySender::Outcome::keyboardHeld:
        throw DriverError::keyboardHeld(instead);
    case KeySender::Outcome::screenLocked:
        throw DriverError::screenLocked(instead);
    case KeySender::Outcome::posted:
    case KeySender::Outcome::skipped:
        break;
    }
}

} // namespace veltrune::driver
