/*
 * Turns a card into JSON: kind, text, and an options array copied in order from buttons, plus
 * action only when it is set.
 */
#include "desktop-driver/desktop/ClaudeDesktopCard.h"

namespace veltrune::driver {

nlohmann::json ClaudeDesktopCard::json() const {
    nlohmann::json object{{"kind", kind}, {"options", nlohmann::json::array()}, {"text", text}};
    for (const std::string& button : buttons) {
        object["options"].push_back(button);
    }
    if (action) {
        object["action"] = *action;
    }
    return object;
}

} // namespace veltrune::driver
