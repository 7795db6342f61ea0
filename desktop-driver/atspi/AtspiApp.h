#pragma once

#include "desktop-driver/atspi/AtspiNode.h"
#include "desktop-driver/ax/AxApp.h"

namespace veltrune::driver {

// The AT-SPI application element of one process. Beside an element's attributes it answers
// "AXWindows" (its children that are windows) and "AXFocusedUIElement" (the element of its
// windows that holds the keyboard focus). "AXManualAccessibility" has no per-app switch on
// Linux: apps build their trees when the bus-wide flag was set at their start, which the
// driver sets when it starts; setting it here changes nothing and answers false.
class AtspiApp final : public AxApp {
public:
    // Takes over one reference to `application`; null makes an app that answers nothing.
    explicit AtspiApp(AtspiAccessible* application);

    std::optional<AxValue> attribute(const std::string& name) const override;
    bool setAttribute(const std::string& name, const AxValue& value) override;
    bool perform(const std::string& action) override;
    bool isSame(const AxNode& other) const override;
    void setMessagingTimeout(double seconds) override;

    const AtspiNode& node() const { return m_node; }

private:
    AxElements windows() const;
    AxElement focusedElement() const;

    AtspiNode m_node;
};

} // namespace veltrune::driver
