#pragma once

#include "desktop-driver/ax/AxNode.h"

#include <optional>
#include <string>

namespace veltrune::driver {

// One session row of Claude Desktop's sidebar.
struct SidebarRow {
    // The folder of the project group the row stands under; absent above the first project.
    std::optional<std::string> project;
    // The session's title as the row's menu button names it.
    std::string title;
    // One of the status words when the row shows one in front of the title.
    std::optional<std::string> status;
    // Pressing it opens the session.
    AxElement button;
    // The row's menu pop-up.
    AxElement moreOptions;
};

} // namespace veltrune::driver
