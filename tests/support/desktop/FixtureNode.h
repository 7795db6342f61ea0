#pragma once

#include "desktop-driver/ax/AxApp.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace veltrune::driver {

// An accessibility element held in memory: attributes by name, children, a parent, and
// handlers for the press action and for attribute writes. It serves as a plain fixture
// tree and as the element tree of the simulated desktop app. A defunct node (one the app no
// longer shows) answers nothing and refuses every action.
class FixtureNode final : public AxApp, public std::enable_shared_from_this<FixtureNode> {
public:
    // Called before every read, so that an owner can bring its tree up to date.
    class Owner {
    public:
        virtual ~Owner() = default;
        virtual void refresh() = 0;
    };

    explicit FixtureNode(std::string role = {});

    static std::shared_ptr<FixtureNode> make(std::string role = {});

    // Forgets attributes, children and handlers and takes a new role: the same element,
    // shown anew.
    void reset(std::string role);

    // Building.
    FixtureNode& set(const std::string& name, AxValue value);
    FixtureNode& unset(const std::string& name);
    FixtureNode& title(const std::string& text) { return set("AXTitle", text); }
    FixtureNode& description(const std::string& text) { return set("AXDescription", text); }
    FixtureNode& value(const std::string& text) { return set("AXValue", text); }
    FixtureNode& subrole(const std::string& text) { return set("AXSubrole", text); }
    FixtureNode& enabled(bool flag) { return set("AXEnabled", flag); }
    // Appends a child and makes this node its parent.
    FixtureNode& append(const std::shared_ptr<FixtureNode>& child);
    void setChildren(std::vector<std::shared_ptr<FixtureNode>> children);
    const std::vector<std::shared_ptr<FixtureNode>>& childNodes() const { return m_children; }
    std::shared_ptr<FixtureNode> parentNode() const { return m_parent.lock(); }
    void setOwner(Owner* owner) { m_owner = owner; }
    void setDefunct(bool defunct) { m_defunct = defunct; }
    bool isDefunct() const { return m_defunct; }

    // What pressing does; without a handler a press succeeds and does nothing.
    std::function<bool()> onPress;
    // What a write does; without a handler the attribute is stored.
    std::function<bool(const std::string& name, const AxValue& value)> onSet;

    int presses = 0;
    double messagingTimeout = 0;

    std::optional<AxValue> attribute(const std::string& name) const override;
    bool setAttribute(const std::string& name, const AxValue& value) override;
    bool perform(const std::string& action) override;
    bool isSame(const AxNode& other) const override { return this == &other; }
    void setMessagingTimeout(double seconds) override { messagingTimeout = seconds; }

private:
    void refresh() const;

    std::map<std::string, AxValue> m_attributes;
    std::vector<std::shared_ptr<FixtureNode>> m_children;
    std::weak_ptr<FixtureNode> m_parent;
    Owner* m_owner = nullptr;
    bool m_defunct = false;
};

} // namespace veltrune::driver
