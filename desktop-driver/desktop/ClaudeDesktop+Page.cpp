// Reading the Code window: the element finders, the shown page, the sidebar's rows and the
// tree functions the operations share.
#include "desktop-driver/desktop/ClaudeDesktop.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/desktop/Labels.h"
#include "desktop-driver/protocol/DriverError.h"

namespace veltrune::driver {

namespace {

bool hasNewSessionButton(const AxElement& element) {
    return AX::role(element) == "AXButton" && Labels::startsWith(AX::label(element), Labels::newSessionPrefix);
}

std::string withoutPrefix(const std::string& text, std::string_view prefix) { return text.substr(prefix.size()); }

} // namespace

AxElement ClaudeDesktop::codeWindow(const AxElement& application) {
    const auto windows = AX::attribute(application, "AXWindows");
    const AxElements* list = windows ? std::get_if<AxElements>(&*windows) : nullptr;
    if (list == nullptr) {
        return nullptr;
    }
    AxElement found;
    for (const AxElement& window : *list) {
        if (window && AX::first(window, hasNewSessionButton)) {
            if (found) {
                return nullptr;
            }
            found = window;
        }
    }
    return found;
}

AxElement ClaudeDesktop::sidebar(const AxElement& element) {
    return AX::first(element, [](const AxElement& candidate) {
        return AX::role(candidate) == "AXGroup" && AX::desc(candidate) == Labels::sidebar;
    });
}

AxElement ClaudeDesktop::webArea(const AxElement& element) {
    return AX::first(element, [](const AxElement& candidate) {
        return AX::role(candidate) == "AXWebArea" && !AX::title(candidate).empty();
    });
}

AxElement ClaudeDesktop::mainPane(const AxElement& window) {
    AxElement main =
        AX::first(window, [](const AxElement& candidate) { return AX::subrole(candidate) == "AXLandmarkMain"; });
    return main ? main : window;
}

AxElement ClaudeDesktop::composer(const AxElement& window) {
    return AX::first(mainPane(window), [](const AxElement& candidate) {
        return AX::role(candidate) == "AXTextArea" && AX::desc(candidate) == Labels::prompt;
    });
}

AxElement ClaudeDesktop::button(const AxElement& element, std::span<const std::string_view> labels) {
    return AX::first(element, [labels](const AxElement& candidate) {
        return AX::role(candidate) == "AXButton" && Labels::contains(labels, AX::label(candidate));
    });
}

AxElement ClaudeDesktop::popUp(const AxElement& element, std::string_view prefix) {
    return AX::first(element, [prefix](const AxElement& candidate) {
        return AX::role(candidate) == "AXPopUpButton" && Labels::startsWith(AX::desc(candidate), prefix);
    });
}

AxElement ClaudeDesktop::modePopUp(const AxElement& element) {
    return AX::first(element, [](const AxElement& candidate) {
        return AX::role(candidate) == "AXPopUpButton" && Labels::contains(Labels::modes, AX::title(candidate));
    });
}

AxElement ClaudeDesktop::folderPopUp(const AxElement& element) {
    return AX::first(element, [](const AxElement& candidate) {
        if (AX::role(candidate) != "AXPopUpButton" || !AX::desc(candidate).empty()) {
            return false;
        }
        const std::string title = AX::title(candidate);
        return !title.empty() && !Labels::contains(Labels::modes, title);
    });
}

ShownPage ClaudeDesktop::shown(const AxElement& window) {
    const AxElement web = webArea(window);
    if (!web) {
        return {};
    }
    const std::string title = AX::title(web);
    std::optional<std::string> folder;
    if (const AxElement folderButton = folderPopUp(mainPane(window))) {
        folder = AX::title(folderButton);
    }
    if (Labels::endsWith(title, Labels::webTitleSuffix)) {
        return {ShownPage::Kind::session, title.substr(0, title.size() - Labels::webTitleSuffix.size()), folder};
    }
    if (title == Labels::newSessionWebTitle && composer(window)) {
        return {ShownPage::Kind::newSession, std::nullopt, folder};
    }
    return {};
}

std::vector<SidebarRow> ClaudeDesktop::rows(const AxElement& window) {
    const AxElement bar = sidebar(window);
    if (!bar) {
        throw DriverError::labelMissing(DriverError::sidebarDescription());
    }
    std::vector<SidebarRow> found;
    std::optional<std::string> project;
    AxElement pending;
    AX::walk(bar, [&](const AxElement& element, int) {
        const std::string role = AX::role(element);
        if (role == "AXButton") {
            const std::string label = AX::label(element);
            if (Labels::startsWith(label, Labels::newSessionPrefix)) {
                project = withoutPrefix(label, Labels::newSessionPrefix);
                pending = nullptr;
                return AX::Visit::skipChildren;
            }
            if (!AX::title(element).empty()) {
                pending = element;
                return AX::Visit::skipChildren;
            }
            return AX::Visit::descend;
        }
        if (role == "AXPopUpButton" && pending) {
            const std::string label = AX::label(element);
            if (Labels::startsWith(label, Labels::moreOptionsPrefix)) {
                std::string title = withoutPrefix(label, Labels::moreOptionsPrefix);
                const std::string buttonText = AX::title(pending);
                std::optional<std::string> status;
                const std::string spacedTitle = " " + title;
                if (Labels::endsWith(buttonText, spacedTitle)) {
                    const std::string leading = buttonText.substr(0, buttonText.size() - spacedTitle.size());
                    if (Labels::contains(Labels::statuses, leading)) {
                        status = leading;
                    }
                }
                if (buttonText == title || status || Labels::endsWith(buttonText, title)) {
                    found.push_back({project, std::move(title), std::move(status), pending, element});
                }
                pending = nullptr;
            }
        }
        return AX::Visit::descend;
    });
    return found;
}

std::vector<SidebarRow> ClaudeDesktop::matchingRows(const std::vector<SidebarRow>& rows, const std::string& title,
                                                    const std::optional<std::string>& project) {
    std::vector<SidebarRow> matches;
    for (const SidebarRow& row : rows) {
        if (row.title == title && (!project || row.project == project)) {
            matches.push_back(row);
        }
    }
    return matches;
}

std::optional<SidebarRow> ClaudeDesktop::uniqueRow(const AxElement& window, const std::string& title,
                                                   const std::optional<std::string>& project) {
    auto matches = matchingRows(rows(window), title, project);
    if (matches.empty()) {
        return std::nullopt;
    }
    if (matches.size() > 1) {
        throw DriverError::ambiguousSession(title, project);
    }
    return std::move(matches.front());
}

bool ClaudeDesktop::inMenu(const AxElement& element) {
    AxElement current = element;
    for (int level = 0; level < 10; ++level) {
        current = AX::parent(current);
        if (!current) {
            break;
        }
        const std::string role = AX::role(current);
        if (role == "AXMenu" || role == "AXList" || role == "AXListBox" || AX::subrole(current) == "AXMenu") {
            return true;
        }
    }
    return AX::role(element) == "AXMenuItem";
}

bool ClaudeDesktop::contains(const AxElement& element, const AxElement& other) {
    return element && other && element->isSame(*other);
}

AxElement ClaudeDesktop::ancestor(const AxElement& element, std::size_t atLeast, const AxElement& root) {
    AxElement current = element;
    for (int level = 0; level < 12; ++level) {
        current = AX::parent(current);
        if (!current || contains(current, root)) {
            return nullptr;
        }
        std::size_t controls = 0;
        AX::walk(current, [&](const AxElement& candidate, int) {
            if (Labels::contains(Labels::controlRoles, AX::role(candidate)) && ++controls >= atLeast) {
                return AX::Visit::stop;
            }
            return AX::Visit::descend;
        });
        if (controls >= atLeast) {
            return current;
        }
    }
    return nullptr;
}

} // namespace veltrune::driver
