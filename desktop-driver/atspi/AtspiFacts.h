#pragma once

#include <map>
#include <set>
#include <string>

namespace veltrune::driver {

// What AT-SPI tells of one element before it is put into the driver's words: its role name
// as the library spells it ("push button", "document web"), its object attributes
// ("xml-roles" → "main", "name-from" → "contents", "haspopup" → "menu") and the names of its
// states ("multi-line", "checked", "enabled"). All of it comes from another process.
struct AtspiFacts {
    std::string role;
    std::map<std::string, std::string> attributes;
    std::set<std::string> states;

    bool has(const std::string& state) const { return states.contains(state); }
    // The attribute's value; empty when it is missing.
    std::string attribute(const std::string& name) const {
        const auto found = attributes.find(name);
        return found == attributes.end() ? std::string() : found->second;
    }
};

} // namespace veltrune::driver
