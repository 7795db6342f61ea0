#pragma once

#include "desktop-driver/ax/AxNode.h"
#include "desktop-driver/atspi/AtspiFacts.h"
#include "desktop-driver/atspi/AtspiMapping.h"

#include <optional>
#include <string>

using AtspiAccessible = struct _AtspiAccessible;

namespace veltrune::driver {

// One AT-SPI element read in the driver's words (AtspiMapping): "AXRole", "AXSubrole",
// "AXTitle", "AXDescription", "AXHelp", "AXValue", "AXEnabled", "AXFocused", "AXChildren",
// "AXParent"; "AXPress" performs the element's default action; "AXFocused" and "AXValue"
// can be set (a value through the editable-text interface, or, where the app offers none,
// by focusing the field, selecting its text and typing over it while the app has the
// keyboard focus). Its role and object attributes are read once per handle; names, values and
// states afresh at every read. Every call is a message to the app, bounded by the messaging
// timeout; an element whose app has gone answers nothing. Used only on the accessibility
// thread (a call from another thread answers nothing).
class AtspiNode : public AxNode {
public:
    // Takes over one reference to `accessible` (may be null: an element that answers nothing).
    explicit AtspiNode(AtspiAccessible* accessible);
    ~AtspiNode() override;
    AtspiNode(const AtspiNode&) = delete;
    AtspiNode& operator=(const AtspiNode&) = delete;

    std::optional<AxValue> attribute(const std::string& name) const override;
    bool setAttribute(const std::string& name, const AxValue& value) override;
    bool perform(const std::string& action) override;
    bool isSame(const AxNode& other) const override;

    // The element's role name, attributes and the states its role needs; empty facts when
    // it cannot be read.
    const AtspiFacts& facts() const;
    const AtspiMapping& mapping() const;
    // The children the app shows (hidden ones left out), in the app's order.
    AxElements children() const;
    // The deepest element under this one that holds the keyboard focus, asked in one message
    // through the element's collection: null when none does, absent when the app offers no
    // collection.
    std::optional<AxElement> focusedInside() const;

protected:
    AtspiAccessible* accessible() const { return m_accessible; }
    // Whether the library may be used now and there is an element.
    bool usable() const;

private:
    std::optional<std::string> name() const;
    std::optional<std::string> text() const;
    std::optional<AtspiFacts> freshStates() const;
    bool typeValue(const std::string& text);

    AtspiAccessible* m_accessible = nullptr;
    mutable std::optional<AtspiFacts> m_facts;
    mutable std::optional<AtspiMapping> m_mapping;
};

} // namespace veltrune::driver
