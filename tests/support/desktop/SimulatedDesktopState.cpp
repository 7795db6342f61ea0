/*
 * Builds a SimulatedDesktopState from its JSON form, starting from the defaults and overriding
 * only the keys that are present with a convertible type. The top-level scalars are read first,
 * then projects with their sessions, then the page, then the faults. Session ids are numbered 1,
 * 2, 3 and so on across all projects in document order. The page is resolved afterwards, because
 * its JSON names a session by title while the state refers to it by id.
 */
#include "SimulatedDesktopState.h"

namespace veltrune::driver {

namespace {

template <typename T>
void read(const nlohmann::json& json, const char* key, T& target) {
    const auto found = json.find(key);
    if (found == json.end()) {
        return;
    }
    try {
        target = found->get<T>();
    } catch (const nlohmann::json::exception&) {
    }
}

SimulatedDesktopState::Option readOption(const nlohmann::json& json) {
    SimulatedDesktopState::Option option;
    // A bare string is shorthand for a label. "Allow" becomes an enabled, unchosen AXButton with
    // that label.
    if (json.is_string()) {
        option.label = json.get<std::string>();
        return option;
    }
    read(json, "label", option.label);
    read(json, "role", option.role);
    read(json, "enabled", option.enabled);
    read(json, "chosen", option.chosen);
    return option;
}

SimulatedDesktopState::Card readCard(const nlohmann::json& json) {
    SimulatedDesktopState::Card card;
    read(json, "kind", card.kind);
    read(json, "action", card.action);
    read(json, "text", card.text);
    read(json, "freeText", card.freeText);
    read(json, "submitButtons", card.submitButtons);
    // A non-array "options" is ignored, leaving the card with no options.
    if (const auto options = json.find("options"); options != json.end() && options->is_array()) {
        for (const auto& option : *options) {
            card.options.push_back(readOption(option));
        }
    }
    return card;
}

} // namespace

SimulatedDesktopState SimulatedDesktopState::fromJson(const nlohmann::json& json) {
    SimulatedDesktopState state;
    read(json, "installed", state.installed);
    read(json, "running", state.running);
    read(json, "trusted", state.trusted);
    read(json, "codeMode", state.codeMode);
    read(json, "codeSwitchWorks", state.codeSwitchWorks);
    read(json, "runningLocationKnown", state.runningLocationKnown);
    read(json, "version", state.version);
    read(json, "installedVersion", state.installedVersion);
    read(json, "otherPageTitle", state.otherPageTitle);
    read(json, "mode", state.mode);
    read(json, "model", state.model);
    read(json, "effort", state.effort);
    read(json, "usage", state.usage);
    read(json, "pickersShown", state.pickersShown);
    read(json, "modes", state.modes);
    read(json, "models", state.models);
    read(json, "efforts", state.efforts);
    read(json, "actionDelay", state.actionDelay);
    read(json, "typingRate", state.typingRate);
    read(json, "sendDelay", state.sendDelay);
    read(json, "newSessionDelay", state.newSessionDelay);
    read(json, "launchDelay", state.launchDelay);
    read(json, "codeWindowDelay", state.codeWindowDelay);
    read(json, "revealBatch", state.revealBatch);
    // An absent key keeps the default empty composer. A present non-string, such as null, makes
    // the composer absent.
    if (const auto composer = json.find("composer"); composer != json.end()) {
        state.composer = composer->is_string() ? std::optional(composer->get<std::string>()) : std::nullopt;
    }

    // The counter spans projects. Two projects with two and one sessions give ids 1, 2 and 3.
    int nextId = 1;
    if (const auto projects = json.find("projects"); projects != json.end() && projects->is_array()) {
        for (const auto& projectJson : *projects) {
            Project project;
            // A missing or non-string folder leaves the project folderless: its rows sit above the
            // first heading.
            if (const auto folder = projectJson.find("folder"); folder != projectJson.end() && folder->is_string()) {
                project.folder = folder->get<std::string>();
            }
            if (const auto sessions = projectJson.find("sessions"); sessions != projectJson.end() && sessions->is_array()) {
                for (const auto& sessionJson : *sessions) {
                    Session session;
                    // The id is assigned before any field is read, so a session with malformed
                    // fields still consumes a number.
                    session.id = nextId++;
                    read(sessionJson, "title", session.title);
                    read(sessionJson, "status", session.status);
                    read(sessionJson, "rowPrefix", session.rowPrefix);
                    read(sessionJson, "running", session.running);
                    read(sessionJson, "hidden", session.hidden);
                    read(sessionJson, "transcript", session.transcript);
                    if (const auto card = sessionJson.find("card"); card != sessionJson.end() && card->is_object()) {
                        session.card = readCard(*card);
                    }
                    project.sessions.push_back(std::move(session));
                }
            }
            state.projects.push_back(std::move(project));
        }
    }

    // "page": {"kind": "session", "title": t, "project": p} | {"kind": "newSession", "folder": f} | {"kind": "other"}
    if (const auto page = json.find("page"); page != json.end() && page->is_object()) {
        // A missing kind, "other", or any unknown kind all leave the default page, of kind other.
        const std::string kind = page->value("kind", std::string("other"));
        if (kind == "session") {
            const std::string title = page->value("title", std::string());
            const auto project = page->find("project");
            for (const Project& candidate : state.projects) {
                // A non-string project is treated as absent, and every project is searched.
                if (project != page->end() && project->is_string() && candidate.folder != project->get<std::string>()) {
                    continue;
                }
                for (const Session& session : candidate.sessions) {
                    // The kind check keeps the first matching session. A missing title matches
                    // only a session whose title is empty. No match leaves the page of kind other.
                    if (session.title == title && state.page.kind != Page::Kind::session) {
                        state.page = {Page::Kind::session, session.id, {}};
                    }
                }
            }
        } else if (kind == "newSession") {
            // A missing folder gives the empty string.
            state.page = {Page::Kind::newSession, 0, page->value("folder", std::string())};
        }
    }

    // Fault keys absent from the object keep their defaults.
    if (const auto faults = json.find("faults"); faults != json.end() && faults->is_object()) {
        Faults& f = state.faults;
        read(*faults, "sendNeverClears", f.sendNeverClears);
        read(*faults, "refuseSetValue", f.refuseSetValue);
        read(*faults, "pageChangesWhileTyping", f.pageChangesWhileTyping);
        read(*faults, "sendDisabled", f.sendDisabled);
        read(*faults, "missingMenuEntry", f.missingMenuEntry);
        read(*faults, "confirmArchive", f.confirmArchive);
        read(*faults, "reflowComposer", f.reflowComposer);
        read(*faults, "titleFieldCommitsOnWrite", f.titleFieldCommitsOnWrite);
        read(*faults, "truncateComposer", f.truncateComposer);
        read(*faults, "loseFocusWhileTyping", f.loseFocusWhileTyping);
        read(*faults, "stopIgnored", f.stopIgnored);
        read(*faults, "answerReplacesCard", f.answerReplacesCard);
        read(*faults, "answerIgnored", f.answerIgnored);
        read(*faults, "renameIgnored", f.renameIgnored);
        read(*faults, "renameWithoutField", f.renameWithoutField);
        read(*faults, "truncateTitleField", f.truncateTitleField);
        read(*faults, "archiveIgnored", f.archiveIgnored);
        read(*faults, "navigationIgnored", f.navigationIgnored);
        read(*faults, "pickerIgnored", f.pickerIgnored);
        read(*faults, "newSessionStays", f.newSessionStays);
        read(*faults, "launchFails", f.launchFails);
        read(*faults, "twoCodeWindows", f.twoCodeWindows);
        read(*faults, "noFolderPopUp", f.noFolderPopUp);
    }
    return state;
}

} // namespace veltrune::driver
