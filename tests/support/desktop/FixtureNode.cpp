/*
 * Implements an in-memory accessibility element whose attributes live in a map and whose children
 * are held by shared pointers, each child keeping a weak pointer back to its parent. Every read,
 * write and action first calls refresh so an owner can rebuild its tree, then checks the defunct
 * flag, so a node the owner has dropped answers nothing. AXChildren and AXParent come from the
 * tree links, not the map. The onSet and onPress handlers, when set, replace the default write and
 * press behaviour.
 */
#include "FixtureNode.h"

namespace veltrune::driver {

// An empty role stores no AXRole, so reading AXRole then gives nullopt rather than an empty
// string.
FixtureNode::FixtureNode(std::string role) {
    if (!role.empty()) {
        m_attributes["AXRole"] = std::move(role);
    }
}

// Nodes must be owned by a shared_ptr, because append and setChildren call weak_from_this, which
// gives an empty pointer for a node not owned that way.
std::shared_ptr<FixtureNode> FixtureNode::make(std::string role) { return std::make_shared<FixtureNode>(std::move(role)); }

// The owner, the parent link and the press count are kept. The old children keep their parent link
// to this node until they are appended elsewhere.
void FixtureNode::reset(std::string role) {
    m_attributes.clear();
    m_children.clear();
    // Handlers are dropped so that lambdas built for the element's earlier contents cannot fire on
    // the new ones, and clearing the defunct flag brings a reused node back to life.
    onPress = nullptr;
    onSet = nullptr;
    m_defunct = false;
    if (!role.empty()) {
        m_attributes["AXRole"] = std::move(role);
    }
}

FixtureNode& FixtureNode::set(const std::string& name, AxValue value) {
    m_attributes[name] = std::move(value);
    return *this;
}

FixtureNode& FixtureNode::unset(const std::string& name) {
    m_attributes.erase(name);
    return *this;
}

FixtureNode& FixtureNode::append(const std::shared_ptr<FixtureNode>& child) {
    // A weak pointer upward avoids a reference cycle between parent and child.
    child->m_parent = weak_from_this();
    m_children.push_back(child);
    return *this;
}

void FixtureNode::setChildren(std::vector<std::shared_ptr<FixtureNode>> children) {
    m_children = std::move(children);
    for (const auto& child : m_children) {
        child->m_parent = weak_from_this();
    }
}

void FixtureNode::refresh() const {
    if (m_owner != nullptr) {
        m_owner->refresh();
    }
}

// Refresh comes before the defunct check because the owner's rebuild is what may mark this node
// defunct.
std::optional<AxValue> FixtureNode::attribute(const std::string& name) const {
    refresh();
    if (m_defunct) {
        return std::nullopt;
    }
    // AXChildren and AXParent are computed on every read, so a value stored under either name with
    // set() is never returned.
    if (name == "AXChildren") {
        return AxElements(m_children.begin(), m_children.end());
    }
    if (name == "AXParent") {
        if (auto parent = m_parent.lock()) {
            return AxElement(parent);
        }
        return std::nullopt;
    }
    const auto found = m_attributes.find(name);
    if (found == m_attributes.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool FixtureNode::setAttribute(const std::string& name, const AxValue& value) {
    refresh();
    if (m_defunct) {
        return false;
    }
    // With a handler, its result is the whole answer and nothing is stored in the map.
    if (onSet) {
        return onSet(name, value);
    }
    m_attributes[name] = value;
    return true;
}

bool FixtureNode::perform(const std::string& action) {
    refresh();
    // Only AXPress is supported. A press is counted before the handler runs, even if the handler
    // then returns false, but presses on a defunct node are not counted.
    if (m_defunct || action != "AXPress") {
        return false;
    }
    ++presses;
    return onPress ? onPress() : true;
}

} // namespace veltrune::driver
