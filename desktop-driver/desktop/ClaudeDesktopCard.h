#pragma once

#include "desktop-driver/ax/AxNode.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace veltrune::driver {

// The pending interaction a session shows in its main pane: a permission request or a question.
struct ClaudeDesktopCard {
    // "permission" or "question".
    std::string kind;
    AxElement element;
    // For a permission card named by its description: the requested action.
    std::optional<std::string> action;
    // The labels of the card's options, in tree order.
    std::vector<std::string> buttons;
    // The card's readable text.
    std::string text;

    // "kind", "options", "text", and "action" only when present.
    nlohmann::json json() const;
};

} // namespace veltrune::driver
