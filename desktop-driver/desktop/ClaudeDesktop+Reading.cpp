// The reading operations: what the driver can see of Claude Desktop, the sidebar's sessions
// and their statuses, and the pending request of the shown session.
#include "desktop-driver/desktop/ClaudeDesktop.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/ax/AxText.h"
#include "desktop-driver/desktop/Labels.h"

#include <exception>

namespace veltrune::driver {

namespace {

std::vector<std::string> labelsOf(const AxElement& card, const AX::Predicate& predicate) {
    std::vector<std::string> labels;
    for (const AxElement& element : AX::all(card, predicate)) {
        std::string label = AX::label(element);
        if (!label.empty()) {
            labels.push_back(std::move(label));
        }
    }
    return labels;
}

} // namespace

nlohmann::json ClaudeDesktop::state() {
    const std::optional<RunningApp> app = m_platform.locator->running();
    const std::optional<std::string> appVersion = version(app);
    nlohmann::json result{
        {"installed", installedURL().has_value()},
        {"running", app.has_value()},
        {"trusted", m_platform.trust->isTrusted()},
        {"verifiedVersion", appVersion && Labels::contains(Labels::verifiedVersions, *appVersion)},
    };
    if (appVersion) {
        result["version"] = *appVersion;
    }
    if (!app) {
        return result;
    }
    Session attached;
    try {
        attached = session(false);
    } catch (const std::exception&) {
        return result;
    }
    result["shown"] = shown(attached.window).json();
    nlohmann::json pickers = nlohmann::json::object();
    const AxElement main = mainPane(attached.window);
    if (const AxElement mode = modePopUp(main)) {
        pickers["mode"] = AX::title(mode);
    }
    for (const auto& [key, prefix] : {std::pair{"model", Labels::modelPrefix},
                                      std::pair{"effort", Labels::effortPrefix},
                                      std::pair{"usage", Labels::usagePrefix}}) {
        if (const AxElement found = popUp(main, prefix)) {
            pickers[key] = AX::desc(found).substr(prefix.size());
        }
    }
    result["pickers"] = std::move(pickers);
    if (const AxElement input = composer(attached.window)) {
        result["composerBlank"] = isBlank(AX::value(input));
    }
    return result;
}

nlohmann::json ClaudeDesktop::sessions() {
    const Session attached = session(false);
    nlohmann::json list = nlohmann::json::array();
    for (const SidebarRow& row : rows(attached.window)) {
        nlohmann::json entry{{"title", row.title}};
        if (row.project) {
            entry["project"] = *row.project;
        }
        if (row.status) {
            entry["status"] = *row.status;
        }
        list.push_back(std::move(entry));
    }
    return {{"sessions", std::move(list)}};
}

nlohmann::json ClaudeDesktop::statuses(const std::vector<std::string>& titles,
                                       const std::optional<std::string>& project) {
    const Session attached = session(false);
    const std::vector<SidebarRow> all = rows(attached.window);
    nlohmann::json result = nlohmann::json::object();
    for (const std::string& title : titles) {
        const std::vector<SidebarRow> matches = matchingRows(all, title, project);
        if (matches.size() == 1 && matches.front().status) {
            result[title] = *matches.front().status;
        } else {
            result[title] = nullptr;
        }
    }
    return result;
}

nlohmann::json ClaudeDesktop::readInteraction(const std::string& title, const std::optional<std::string>& project) {
    const Session attached = session(false);
    const ShownPage page = shown(attached.window);
    if (page.kind != ShownPage::Kind::session || page.title != title || !page.isIn(project)) {
        return {{"shown", false}};
    }
    nlohmann::json result{{"shown", true}};
    if (const auto card = interactionCard(attached.window)) {
        result["interaction"] = card->json();
    }
    return result;
}

std::optional<ClaudeDesktop::Card> ClaudeDesktop::interactionCard(const AxElement& window) {
    const AxElement main = mainPane(window);
    if (const AxElement described = AX::first(main, [](const AxElement& element) {
            return Labels::startsWith(AX::desc(element), Labels::permissionCardPrefix);
        })) {
        return Card{"permission", described, AX::desc(described).substr(Labels::permissionCardPrefix.size()),
                    actionLabels(described), AX::readableText(described)};
    }
    if (const AxElement allow = AX::first(main, [](const AxElement& element) {
            return AX::role(element) == "AXButton" && AX::label(element) == Labels::allowOnce;
        })) {
        if (const AxElement card = ancestor(allow, 2, main)) {
            return Card{"permission", card, std::nullopt, actionLabels(card), AX::readableText(card)};
        }
    }
    const AxElement submit = AX::first(main, [](const AxElement& element) {
        if (AX::role(element) != "AXButton") {
            return false;
        }
        const std::string label = AX::label(element);
        return (Labels::contains(Labels::questionSubmit, label) || Labels::contains(Labels::questionSkip, label)) &&
               !Labels::contains(Labels::send, label);
    });
    if (!submit) {
        return std::nullopt;
    }
    const AxElement card = ancestor(submit, 3, main);
    if (!card) {
        return std::nullopt;
    }
    if (const AxElement input = composer(window);
        input && AX::first(card, [&input](const AxElement& element) { return contains(element, input); })) {
        return std::nullopt;
    }
    return Card{"question", card, std::nullopt, choiceLabels(card), AX::readableText(card)};
}

std::vector<std::string> ClaudeDesktop::actionLabels(const AxElement& card) {
    return labelsOf(card,
                    [](const AxElement& element) { return AX::role(element) == "AXButton" && AX::enabled(element); });
}

std::vector<std::string> ClaudeDesktop::choiceLabels(const AxElement& card) {
    return labelsOf(card, [](const AxElement& element) { return Labels::contains(Labels::choiceRoles, AX::role(element)); });
}

} // namespace veltrune::driver
