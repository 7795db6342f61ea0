#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace veltrune::driver {

// What Claude Desktop's Code window shows at one moment.
struct ShownPage {
    enum class Kind { session, newSession, other };

    Kind kind = Kind::other;
    // The shown session's title; only for a session page.
    std::optional<std::string> title;
    // The title of the page's folder pop-up (the project folder it works in), when there is one.
    std::optional<std::string> folder;

    friend bool operator==(const ShownPage&, const ShownPage&) = default;

    // "kind" as its raw text; "title" and "folder" only when present (never null).
    nlohmann::json json() const;
    // True for an absent project, for a page without folder, or for a folder equal to the
    // project (exact, with case).
    bool isIn(const std::optional<std::string>& project) const;

    static const char* rawText(Kind kind);
};

} // namespace veltrune::driver
