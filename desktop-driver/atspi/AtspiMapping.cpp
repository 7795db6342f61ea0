#include "desktop-driver/atspi/AtspiMapping.h"

#include <utility>

namespace veltrune::driver {

namespace {

using Name = AtspiMapping::Name;
using Value = AtspiMapping::Value;

struct Row {
    std::string_view atspi;
    std::string_view role;
    std::string_view subrole;
    Name name;
    Value value;
};

// AT-SPI role names (as libatspi spells them) and what the driver reads them as. Roles that
// depend on attributes or states (landmarks, buttons with a pop-up, text entries, dialogs,
// combo boxes) are decided in `of` before this table is consulted.
constexpr Row table[] = {
    {"application", "AXApplication", "", Name::title, Value::none},
    {"frame", "AXWindow", "AXStandardWindow", Name::title, Value::none},
    {"window", "AXWindow", "AXStandardWindow", Name::title, Value::none},
    {"document web", "AXWebArea", "", Name::title, Value::none},
    {"document frame", "AXWebArea", "", Name::title, Value::none},
    {"push button", "AXButton", "", Name::title, Value::none},
    {"toggle button", "AXCheckBox", "AXToggle", Name::title, Value::checked},
    {"check box", "AXCheckBox", "", Name::title, Value::checked},
    {"switch", "AXCheckBox", "AXSwitch", Name::title, Value::checked},
    {"radio button", "AXRadioButton", "", Name::title, Value::checked},
    {"page tab", "AXRadioButton", "AXTabButton", Name::title, Value::checked},
    {"page tab list", "AXTabGroup", "", Name::title, Value::none},
    {"menu", "AXMenu", "", Name::title, Value::none},
    {"popup menu", "AXMenu", "", Name::title, Value::none},
    {"menu bar", "AXMenuBar", "", Name::title, Value::none},
    {"menu item", "AXMenuItem", "", Name::title, Value::none},
    {"check menu item", "AXMenuItem", "", Name::title, Value::none},
    {"radio menu item", "AXMenuItem", "", Name::title, Value::none},
    {"tear off menu item", "AXMenuItem", "", Name::title, Value::none},
    {"list", "AXList", "", Name::title, Value::none},
    {"list box", "AXList", "", Name::title, Value::none},
    {"list item", "AXGroup", "", Name::title, Value::none},
    {"description list", "AXList", "AXDescriptionList", Name::title, Value::none},
    {"table", "AXTable", "", Name::title, Value::none},
    {"tree table", "AXOutline", "", Name::title, Value::none},
    {"tree", "AXOutline", "", Name::title, Value::none},
    {"table row", "AXRow", "", Name::title, Value::none},
    {"tree item", "AXRow", "AXOutlineRow", Name::title, Value::none},
    {"table cell", "AXCell", "", Name::title, Value::none},
    {"column header", "AXCell", "", Name::title, Value::none},
    {"row header", "AXCell", "", Name::title, Value::none},
    {"table column header", "AXCell", "", Name::title, Value::none},
    {"table row header", "AXCell", "", Name::title, Value::none},
    {"heading", "AXHeading", "", Name::title, Value::none},
    {"static", "AXStaticText", "", Name::value, Value::name},
    {"label", "AXStaticText", "", Name::value, Value::name},
    {"text", "AXTextArea", "", Name::title, Value::text},
    {"password text", "AXTextField", "AXSecureTextField", Name::title, Value::text},
    {"spin button", "AXIncrementor", "", Name::title, Value::number},
    {"slider", "AXSlider", "", Name::title, Value::number},
    {"scroll bar", "AXScrollBar", "", Name::title, Value::number},
    {"progress bar", "AXProgressIndicator", "", Name::title, Value::number},
    {"level bar", "AXLevelIndicator", "", Name::title, Value::number},
    {"link", "AXLink", "", Name::title, Value::none},
    {"image", "AXImage", "", Name::title, Value::none},
    {"icon", "AXImage", "", Name::title, Value::none},
    {"tool bar", "AXToolbar", "", Name::title, Value::none},
    {"status bar", "AXGroup", "AXApplicationStatus", Name::title, Value::none},
    {"tool tip", "AXGroup", "AXUserInterfaceTooltip", Name::title, Value::none},
    {"separator", "AXSplitter", "", Name::title, Value::none},
    {"scroll pane", "AXScrollArea", "", Name::title, Value::none},
    {"split pane", "AXSplitGroup", "", Name::title, Value::none},
    {"article", "AXGroup", "AXDocumentArticle", Name::title, Value::none},
    {"log", "AXGroup", "AXApplicationLog", Name::title, Value::none},
    {"marquee", "AXGroup", "AXApplicationMarquee", Name::title, Value::none},
    {"timer", "AXGroup", "AXApplicationTimer", Name::title, Value::none},
    {"math", "AXGroup", "AXDocumentMath", Name::title, Value::none},
    {"notification", "AXGroup", "AXApplicationAlert", Name::title, Value::none},
    {"invalid", "AXUnknown", "", Name::title, Value::none},
    {"unknown", "AXUnknown", "", Name::title, Value::none},
};

// Landmark subroles by their ARIA role.
constexpr std::pair<std::string_view, std::string_view> landmarks[] = {
    {"main", "AXLandmarkMain"},
    {"navigation", "AXLandmarkNavigation"},
    {"banner", "AXLandmarkBanner"},
    {"complementary", "AXLandmarkComplementary"},
    {"contentinfo", "AXLandmarkContentInfo"},
    {"search", "AXLandmarkSearch"},
    {"region", "AXLandmarkRegion"},
};

AtspiMapping make(std::string_view role, std::string_view subrole, Name name = Name::title,
                  Value value = Value::none) {
    return {std::string(role), std::string(subrole), name, value};
}

// Where the accessible name goes for a role that shows it as title or description: a name
// from the element's own visible text (or from other visible text it points at, or from
// its value) is its title; one from an attribute (aria-label, a tooltip, a placeholder) is
// its description. Without the attribute the name is the title, as toolkits that do not
// say where names come from name their controls by their text.
Name nameFromAttributes(const AtspiFacts& facts) {
    const std::string from = facts.attribute("name-from");
    if (from.empty() || from == "contents" || from == "related-element" || from == "value") {
        return Name::title;
    }
    return Name::description;
}

bool popsUp(const AtspiFacts& facts) {
    const auto found = facts.attributes.find("haspopup");
    if (found != facts.attributes.end()) {
        return found->second != "false" && found->second != "dialog";
    }
    return facts.has("has-popup");
}

} // namespace

bool AtspiMapping::hasToken(std::string_view list, std::string_view token) {
    if (token.empty()) {
        return false;
    }
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find(' ', start);
        if (end == std::string_view::npos) {
            end = list.size();
        }
        if (list.substr(start, end - start) == token) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

bool AtspiMapping::hidden(const AtspiFacts& facts) { return facts.attribute("hidden") == "true"; }

bool AtspiMapping::mayHaveName(const AtspiFacts& facts) {
    const bool chromium = facts.attributes.contains("tag") || facts.attributes.contains("class");
    return !chromium || facts.attributes.contains("name-from");
}

double AtspiMapping::checkedNumber(const AtspiFacts& facts) {
    if (facts.has("indeterminate")) {
        return 2;
    }
    return facts.has("checked") || facts.has("pressed") ? 1 : 0;
}

AtspiMapping AtspiMapping::of(const AtspiFacts& facts) {
    const std::string_view role = facts.role;
    const std::string xmlRoles = facts.attribute("xml-roles");
    const Name name = nameFromAttributes(facts);

    if (role == "landmark") {
        for (const auto& [aria, subrole] : landmarks) {
            if (hasToken(xmlRoles, aria)) {
                return make("AXGroup", subrole, name);
            }
        }
        return make("AXGroup", "", name);
    }
    if (role == "push button" || role == "menu button") {
        return popsUp(facts) ? make("AXPopUpButton", "", name) : make("AXButton", "", name);
    }
    if (role == "entry") {
        if (facts.has("multi-line")) {
            return make("AXTextArea", "", name, Value::text);
        }
        return make("AXTextField", "", name, Value::text);
    }
    if (role == "combo box") {
        return facts.has("editable") ? make("AXComboBox", "", name, Value::text) : make("AXPopUpButton", "", name);
    }
    if (role == "dialog" || role == "alert" || role == "file chooser" || role == "color chooser" ||
        role == "font chooser") {
        // Dialogs inside a page are groups; the app's own dialogs are windows.
        if (hasToken(xmlRoles, "alertdialog")) {
            return make("AXGroup", "AXApplicationAlertDialog", name);
        }
        if (hasToken(xmlRoles, "dialog")) {
            return make("AXGroup", "AXApplicationDialog", name);
        }
        if (hasToken(xmlRoles, "alert")) {
            return make("AXGroup", "AXApplicationAlert", name);
        }
        return make("AXWindow", "AXDialog", Name::title);
    }
    for (const Row& row : table) {
        if (row.atspi == role) {
            // Windows, web areas and the application always carry their name as title;
            // static texts as value.
            const Name placed = row.name == Name::value || row.role == "AXWindow" || row.role == "AXWebArea" ||
                                        row.role == "AXApplication"
                                    ? row.name
                                    : name;
            return make(row.role, row.subrole, placed, row.value);
        }
    }
    // Panels, sections, paragraphs, forms, filler and every other container.
    return make("AXGroup", "", name);
}

} // namespace veltrune::driver
