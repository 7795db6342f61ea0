/*
 * Builds FixtureNode trees in three ways: by recursive descent over JSON, from fixture files on
 * disk, and as generated wide or deep shapes that test the toolkit's limits. The JSON builder
 * copies only members of the expected JSON type and stops descending at maxJsonDepth, so very deep
 * input cannot exhaust the stack. wide and chain number their texts or titles, so a test can tell
 * which element it reached.
 */
#include "FixtureTree.h"

#include <fstream>
#include <stdexcept>
#include <string>

namespace veltrune::driver {

namespace {

std::shared_ptr<FixtureNode> build(const nlohmann::json& element, int depth) {
    auto node = FixtureNode::make();
    // A non-object entry, such as a string or null inside a children array, still becomes a child:
    // an empty node with no role.
    if (!element.is_object()) {
        return node;
    }
    // Each pair maps a JSON key to its attribute name. Only string values are copied.
    for (const auto& [key, name] : {std::pair{"role", "AXRole"},
                                    std::pair{"subrole", "AXSubrole"},
                                    std::pair{"title", "AXTitle"},
                                    std::pair{"description", "AXDescription"}}) {
        const auto found = element.find(key);
        if (found != element.end() && found->is_string()) {
            node->set(name, found->get<std::string>());
        }
    }
    if (const auto value = element.find("value"); value != element.end()) {
        if (value->is_string()) {
            node->set("AXValue", value->get<std::string>());
        } else if (value->is_number()) {
            // Numbers are stored as double, so a JSON value of 3 reads back as 3.0.
            node->set("AXValue", value->get<double>());
        }
    }
    if (const auto enabled = element.find("enabled"); enabled != element.end() && enabled->is_boolean()) {
        node->set("AXEnabled", enabled->get<bool>());
    }
    // The root is at depth 0. Elements at depth 199 still get their children, but those children,
    // at depth 200, get none, so at most 201 levels are built.
    if (const auto children = element.find("children");
        children != element.end() && children->is_array() && depth < FixtureTree::maxJsonDepth) {
        for (const auto& child : *children) {
            node->append(build(child, depth + 1));
        }
    }
    return node;
}

} // namespace

std::shared_ptr<FixtureNode> FixtureTree::fromJson(const nlohmann::json& element) { return build(element, 0); }

std::filesystem::path FixtureTree::fixtureFolder() { return VELTRUNE_DESKTOP_FIXTURES; }

std::shared_ptr<FixtureNode> FixtureTree::load(const std::filesystem::path& file) {
    // Relative paths resolve under the fixture folder; absolute paths are used as given.
    std::ifstream stream(file.is_absolute() ? file : fixtureFolder() / file);
    if (!stream) {
        throw std::runtime_error("no fixture " + file.string());
    }
    // Malformed JSON makes nlohmann::json::parse throw, and the error reaches the caller.
    return fromJson(nlohmann::json::parse(stream));
}

// Each pass of the loop adds exactly one node, a group or a text, so the root plus count - 1
// passes gives count nodes, and a count of 0 or 1 gives the root alone. Texts take the pass number
// as value, so the passes that made groups leave gaps: pass 1 makes a group, passes 2 to 101 make
// texts "2" to "101", and pass 102 starts a new group.
std::shared_ptr<FixtureNode> FixtureTree::wide(std::size_t count) {
    auto root = FixtureNode::make("AXGroup");
    std::shared_ptr<FixtureNode> group;
    for (std::size_t created = 1; created < count; ++created) {
        if (!group || group->childNodes().size() == 100) {
            group = FixtureNode::make("AXGroup");
            root->append(group);
            continue;
        }
        auto text = FixtureNode::make("AXStaticText");
        text->value(std::to_string(created));
        group->append(text);
    }
    return root;
}

// A length of 0 or 1 gives the root alone, titled "0". A length of 3 gives 0, 1, 2, each node the
// only child of the one before.
std::shared_ptr<FixtureNode> FixtureTree::chain(std::size_t length) {
    auto root = FixtureNode::make("AXGroup");
    root->title("0");
    auto last = root;
    for (std::size_t index = 1; index < length; ++index) {
        auto next = FixtureNode::make("AXGroup");
        next->title(std::to_string(index));
        last->append(next);
        last = next;
    }
    return root;
}

} // namespace veltrune::driver
