#pragma once

#include "FixtureNode.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <filesystem>
#include <memory>

namespace veltrune::driver {

// Fixture trees: from JSON, and generated ones for the toolkit's limits.
//
// JSON form of one element: {"role": text, "subrole": text, "title": text, "description":
// text, "value": text or number, "enabled": Boolean, "children": [elements]}; every member
// is optional. Members of another type are left out, so any JSON gives some tree.
class FixtureTree final {
public:
    FixtureTree() = delete;

    // Elements nested deeper than this are left out.
    static constexpr int maxJsonDepth = 200;

    static std::shared_ptr<FixtureNode> fromJson(const nlohmann::json& element);
    // The fixture file of that name under the fixture folder.
    static std::shared_ptr<FixtureNode> load(const std::filesystem::path& file);
    static std::filesystem::path fixtureFolder();

    // A root with `count - 1` static texts spread over groups of 100: `count` elements in all.
    static std::shared_ptr<FixtureNode> wide(std::size_t count);
    // A chain of groups `length` elements long; element i has the title "i".
    static std::shared_ptr<FixtureNode> chain(std::size_t length);
};

} // namespace veltrune::driver
