#include "desktop-driver/atspi/AtspiApp.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/atspi/AtspiRuntime.h"

#include <cmath>
#include <algorithm>

namespace veltrune::driver {

namespace {

// The last focused element of a walk: the deepest one. A fallback for apps that offer no
// collection to ask.
AxElement focusedByWalk(const AxElement& window) {
    AxElement found;
    AX::walk(window, [&](const AxElement& element, int) {
        if (AX::attribute(element, "AXFocused") == std::optional<AxValue>(true)) {
            found = element;
        }
        return AX::Visit::descend;
    });
    return found;
}

} // namespace

AtspiApp::AtspiApp(AtspiAccessible* application) : m_node(application) {}

AxElements AtspiApp::windows() const {
    AxElements windows;
    for (AxElement& child : m_node.children()) {
        if (AX::role(child) == "AXWindow") {
            windows.push_back(std::move(child));
        }
    }
    return windows;
}

AxElement AtspiApp::focusedElement() const {
    for (const AxElement& window : windows()) {
        const auto* node = dynamic_cast<const AtspiNode*>(window.get());
        if (node == nullptr) {
            continue;
        }
        const std::optional<AxElement> asked = node->focusedInside();
        AxElement focused = asked ? *asked : focusedByWalk(window);
        if (focused) {
            return focused;
        }
    }
    return nullptr;
}

std::optional<AxValue> AtspiApp::attribute(const std::string& name) const {
    if (name == "AXWindows") {
        if (!m_node.facts().role.empty()) {
            return AxValue(windows());
        }
        return std::nullopt;
    }
    if (name == "AXFocusedUIElement") {
        const AxElement focused = focusedElement();
        if (!focused) {
            return std::nullopt;
        }
        return AxValue(focused);
    }
    if (name == "AXRole") {
        return m_node.facts().role.empty() ? std::nullopt : std::optional<AxValue>(std::string("AXApplication"));
    }
    return m_node.attribute(name);
}

bool AtspiApp::setAttribute(const std::string& name, const AxValue& value) {
    if (name == "AXManualAccessibility") {
        return false;
    }
    return m_node.setAttribute(name, value);
}

bool AtspiApp::perform(const std::string& action) { return m_node.perform(action); }

bool AtspiApp::isSame(const AxNode& other) const {
    if (const auto* app = dynamic_cast<const AtspiApp*>(&other); app != nullptr) {
        return m_node.isSame(app->m_node);
    }
    return m_node.isSame(other);
}

void AtspiApp::setMessagingTimeout(double seconds) {
    if (!std::isfinite(seconds) || seconds <= 0) {
        return;
    }
    AtspiRuntime::setTimeout(static_cast<int>(std::lround(std::min(seconds, 600.0) * 1000)));
}

} // namespace veltrune::driver
