#pragma once

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace veltrune::driver {

class AxNode;

// A handle on one accessibility element of another app; the element lives as long as the
// app shows it, the handle as long as someone holds it.
using AxElement = std::shared_ptr<AxNode>;
using AxElements = std::vector<AxElement>;

// An attribute's value as the app hands it over: text, a number, a Boolean, one element or
// a list of elements.
using AxValue = std::variant<std::string, double, bool, AxElement, AxElements>;

// One accessibility element, read and driven in the vocabulary the driver is written in:
// attributes such as "AXRole", "AXTitle", "AXDescription", "AXValue", "AXEnabled",
// "AXChildren", "AXParent", roles such as "AXButton", the action "AXPress". A backend maps
// its platform's own roles, names and states onto these words. Every call is a message to
// the other app: it may fail, and it may take up to the app's messaging timeout.
class AxNode {
public:
    virtual ~AxNode() = default;

    // The attribute's value; absent when the app reports an error or has no such attribute.
    virtual std::optional<AxValue> attribute(const std::string& name) const = 0;
    // Sets an attribute ("AXFocused", "AXValue", "AXManualAccessibility"); false when the
    // app refuses or the call fails.
    virtual bool setAttribute(const std::string& name, const AxValue& value) = 0;
    // Performs an action ("AXPress"); false when the app refuses or the call fails.
    virtual bool perform(const std::string& action) = 0;
    // Whether both handles denote one and the same element of the app.
    virtual bool isSame(const AxNode& other) const = 0;
};

} // namespace veltrune::driver
