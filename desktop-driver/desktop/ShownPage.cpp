/*
 * Gives a shown page its JSON form and tells whether the page belongs to a project.
 */
#include "desktop-driver/desktop/ShownPage.h"

namespace veltrune::driver {

const char* ShownPage::rawText(Kind kind) {
    switch (kind) {
    case Kind::session:
        return "session";
    case Kind::newSession:
        return "newSession";
    case Kind::other:
        break;
    }
    return "other";
}

nlohmann::json ShownPage::json() const {
    nlohmann::json object{{"kind", rawText(kind)}};
    if (title) {
        object["title"] = *title;
    }
    if (folder) {
        object["folder"] = *folder;
    }
    return object;
}

bool ShownPage::isIn(const std::optional<std::string>& project) const {
    // A page without a folder matches any project. With project "app", a folder "app" gives true
    // and a folder "App" gives false.
    return !project || !folder || *folder == *project;
}

} // namespace veltrune::driver
