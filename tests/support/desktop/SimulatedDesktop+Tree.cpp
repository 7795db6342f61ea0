// The simulated app's element tree, built from its state: the application with its windows
// and open menu; the Code window's web area with the sidebar and the main pane.
#include "SimulatedDesktop.h"

#include <utility>

namespace veltrune::driver {

namespace {

using Node = std::shared_ptr<FixtureNode>;

// Status wins over rowPrefix. For example, status "Idle" with title "Fix build" gives "Idle Fix
// build", and with both empty the row shows just the title.
std::string rowText(const SimulatedDesktopState::Session& session) {
    if (!session.status.empty()) {
        return session.status + " " + session.title;
    }
    if (!session.rowPrefix.empty()) {
        return session.rowPrefix + " " + session.title;
    }
    return session.title;
}

} // namespace

// Elements are identified by a stable key. A key from the previous build gets back the same node
// object, reset for its new role, so an element a test holds keeps working across rebuilds, and
// isSame, which compares addresses, still matches it. Only new nodes need the owner set, because
// reset keeps it. Entering the key in m_built marks it live for this pass. Use each key once per
// build: a repeated key either resets the node already handed out or replaces it in m_built.
Node SimulatedDesktop::node(const std::string& key, const std::string& role) {
    Node found;
    if (const auto old = m_nodes.find(key); old != m_nodes.end()) {
        found = old->second;
        found->reset(role);
    } else {
        found = FixtureNode::make(role);
        found->setOwner(this);
    }
    m_built[key] = found;
    return found;
}

std::string SimulatedDesktop::webTitle() const {
    switch (m_state.page.kind) {
    // The session is looked up by id across all projects. An id found in no project gives the same
    // plain title as the new-session page.
    case State::Page::Kind::session:
        for (const State::Project& project : m_state.projects) {
            for (const State::Session& session : project.sessions) {
                if (session.id == m_state.page.session) {
                    return session.title + " - Claude Code";
                }
            }
        }
        return "Claude";
    case State::Page::Kind::newSession:
        return "Claude";
    case State::Page::Kind::other:
        break;
    }
    // Reached for the other page kind, and for any kind value the switch does not name.
    return m_state.otherPageTitle;
}

// Rebuilds the whole tree from m_state in one pass. m_built collects every key used in the pass,
// and at the end every node whose key went unused is marked defunct, so elements a test still
// holds from earlier builds stop answering once the app no longer shows them.
void SimulatedDesktop::build() {
    m_building = true;
    m_dirty = false;
    m_built.clear();

    AxElements windows;
    std::vector<Node> children;
    // Without a running app and ready windows, the application has no windows, and its only
    // possible child is an open menu.
    if (m_state.running && m_windowsReady) {
        if (m_state.codeMode) {
            children.push_back(buildCodeWindow("window"));
            // This fault adds a second window with a look-alike new-session button outside the
            // first window's web area, so a lookup must pick the right window.
            if (m_state.faults.twoCodeWindows) {
                Node second = node("window2", "AXWindow");
                second->title("Claude");
                Node button = node("window2:new", "AXButton");
                button->title("New session in elsewhere");
                second->append(button);
                children.push_back(second);
            }
        } else {
            children.push_back(buildChatWindow());
        }
    }
    // The windows are taken before the menu is added, so AXWindows lists only windows while
    // AXChildren also holds the open menu.
    windows.assign(children.begin(), children.end());
    if (m_menu) {
        children.push_back(buildMenu());
    }

    // The root is not kept in m_nodes, so it is never marked defunct. Because reset drops its
    // attributes and handler, both are set again below.
    m_root->reset("AXApplication");
    m_root->title("Claude");
    m_root->set("AXWindows", windows);
    // Focus is kept as a key. If that key was not built in this pass, for example a title field
    // that has closed, AXFocusedUIElement stays unset.
    if (const auto focused = m_built.find(m_focus); focused != m_built.end()) {
        m_root->set("AXFocusedUIElement", AxElement(focused->second));
    }
    m_root->setChildren(std::move(children));
    // Every write to the application succeeds and nothing is stored. Only AXManualAccessibility
    // writes are counted.
    m_root->onSet = [this](const std::string& name, const AxValue&) {
        if (name == "AXManualAccessibility") {
            ++record.manualAccessibilitySets;
        }
        return true;
    };

    for (const auto& [key, old] : m_nodes) {
        if (!m_built.contains(key)) {
            old->setDefunct(true);
        }
    }
    // After the swap, this pass's nodes are the live set that the next build reuses by key.
    m_nodes.swap(m_built);
    m_built.clear();
    m_building = false;
}

Node SimulatedDesktop::buildChatWindow() {
    Node window = node("chatWindow", "AXWindow");
    window->title("Claude");
    Node chat = node("chatSwitch", "AXRadioButton");
    // The AXValue of 1 and 0 marks Chat as the selected switch.
    chat->description("Chat").set("AXValue", 1.0);
    Node code = node("codeSwitch", "AXRadioButton");
    code->description("Code").set("AXValue", 0.0);
    // The press reports success even when codeSwitchWorks is off and nothing will follow. When it
    // is on, the change to Code mode goes through later, with codeWindowDelay.
    code->onPress = [this] {
        ++record.codeSwitchPresses;
        if (m_state.codeSwitchWorks) {
            later(m_state.codeWindowDelay, [this] { m_state.codeMode = true; });
        }
        return true;
    };
    Node web = node("chatWeb", "AXWebArea");
    web->title("Claude");
    Node greeting = node("chatGreeting", "AXStaticText");
    greeting->value("How can I help you today?");
    web->append(greeting);
    // Children appear in this order: chat switch, code switch, web area.
    window->append(chat).append(code).append(web);
    return window;
}

Node SimulatedDesktop::buildCodeWindow(const std::string& key) {
    Node window = node(key, "AXWindow");
    window->title("Claude");
    Node web = node("web", "AXWebArea");
    // The web area's title follows the current page through webTitle.
    web->title(webTitle());
    web->append(buildSidebar());
    web->append(buildMain());
    window->append(web);
    // An open confirm dialog sits in the window next to the web area, not inside it.
    if (m_dialog) {
        window->append(buildDialog());
    }
    return window;
}

Node SimulatedDesktop::buildSidebar() {
    Node sidebar = node("sidebar", "AXGroup");
    sidebar->description("Sidebar");
    for (State::Project& project : m_state.projects) {
        // A project without a folder gets no new-session or show-more button, and its list key is
        // "list:" with nothing after it.
        const std::string folder = project.folder.value_or(std::string());
        if (project.folder) {
            Node newSession = node("new:" + folder, "AXButton");
            newSession->title("New session in " + folder);
            // The folder is captured by value. The change of page goes through later with
            // actionDelay, and the navigationIgnored fault drops it.
            newSession->onPress = [this, folder] {
                later(m_state.actionDelay, [this, folder] {
                    if (!m_state.faults.navigationIgnored) {
                        m_state.page = {State::Page::Kind::newSession, 0, folder};
                    }
                });
                return true;
            };
            sidebar->append(newSession);
        }
        Node list = node("list:" + folder, "AXGroup");
        int hidden = 0;
        for (const State::Session& session : project.sessions) {
            if (session.hidden) {
                ++hidden;
                continue;
            }
            // Row keys use only the session id, so ids must differ across all projects.
            const int id = session.id;
            const std::string suffix = std::to_string(id);
            Node row = node("row:" + suffix, "AXGroup");
            Node button = node("rowButton:" + suffix, "AXButton");
            button->title(rowText(session));
            Node label = node("rowLabel:" + suffix, "AXStaticText");
            label->value(rowText(session));
            button->append(label);
            // Pressing a row closes any open menu at once, while the change of page comes later.
            // It checks sessionById again when it runs, so a session removed in between gets no
            // navigation. Moving to a session also closes any title field.
            button->onPress = [this, id] {
                m_menu.reset();
                changed();
                later(m_state.actionDelay, [this, id] {
                    if (!m_state.faults.navigationIgnored && sessionById(id) != nullptr) {
                        m_state.page = {State::Page::Kind::session, id, {}};
                        m_renaming.reset();
                    }
                });
                return true;
            };
            Node more = node("more:" + suffix, "AXPopUpButton");
            more->description("More options for " + session.title);
            more->onPress = [this, id] {
                // An empty picker name tells buildMenu to build the session menu rather than a
                // picker menu.
                openMenu({std::string(), id});
                return true;
            };
            row->append(button).append(more);
            list->append(row);
        }
        sidebar->append(list);
        if (hidden > 0 && project.folder) {
            Node showMore = node("showMore:" + folder, "AXButton");
            showMore->title("Show " + std::to_string(hidden) + " more in " + folder);
            State::Project* target = &project;
            showMore->onPress = [this, target] {
                ++record.revealPresses;
                int revealed = 0;
                // Reveals at once, not through later, up to revealBatch hidden sessions in list
                // order. For example, with 5 hidden and revealBatch 2, the first two appear and
                // the button then reads "Show 3 more".
                for (State::Session& session : target->sessions) {
                    if (session.hidden && revealed < m_state.revealBatch) {
                        session.hidden = false;
                        ++revealed;
                    }
                }
                changed();
                return true;
            };
            sidebar->append(showMore);
        }
    }
    return sidebar;
}

Node SimulatedDesktop::buildMain() {
    Node main = node("main", "AXGroup");
    main->subrole("AXLandmarkMain");
    const State::Page& page = m_state.page;
    // A session page whose id matches no session shows an empty main pane with no composer bar.
    if (page.kind == State::Page::Kind::session) {
        State::Session* session = sessionById(page.session);
        if (session == nullptr) {
            return main;
        }
        const int id = session->id;
        Node heading = node("heading", "AXHeading");
        heading->title(session->title);
        main->append(heading);
        for (std::size_t index = 0; index < session->transcript.size(); ++index) {
            // Transcript keys carry the session id, so switching sessions builds new nodes and
            // marks the old ones defunct.
            Node text = node("text:" + std::to_string(id) + ":" + std::to_string(index), "AXStaticText");
            text->value(session->transcript[index]);
            main->append(text);
        }
        // The title field appears only while the shown session is the one being renamed; otherwise
        // the rename button appears.
        if (m_renaming == id) {
            Node field = node("titleField", "AXTextField");
            field->description("Session title").value(m_titleField);
            // A string written to AXValue replaces the field's text. The truncateTitleField fault
            // then keeps the first half, so 10 characters become 5. A write to AXFocused moves
            // focus here. Every write reports success and calls changed, even writes to other
            // attributes.
            field->onSet = [this](const std::string& name, const AxValue& value) {
                if (name == "AXValue" && std::holds_alternative<std::string>(value)) {
                    m_titleField = std::get<std::string>(value);
                    if (m_state.faults.truncateTitleField) {
                        m_titleField.resize(m_titleField.size() / 2);
                    }
                    // m_renaming is checked before it is read because the handler can still be
                    // called after the field has closed.
                    if (m_state.faults.titleFieldCommitsOnWrite && m_renaming) {
                        // As a field that commits at a typed line break: the field closes
                        // and the title changes.
                        const int renamed = *m_renaming;
                        // The id and the text are copied out because both m_renaming and
                        // m_titleField can change before the deferred step runs.
                        const std::string committed = m_titleField;
                        m_renaming.reset();
                        m_focus = "composer";
                        later(m_state.actionDelay, [this, renamed, committed] {
                            if (State::Session* target = sessionById(renamed)) {
                                target->title = committed;
                            }
                        });
                    }
                } else if (name == "AXFocused") {
                    m_focus = "titleField";
                }
                changed();
                return true;
            };
            main->append(field);
        } else {
            Node rename = node("rename", "AXButton");
            rename->description(session->title + ", rename session");
            rename->onPress = [this, id] {
                // Under this fault the press reports success but no field opens.
                if (m_state.faults.renameWithoutField) {
                    return true;
                }
                if (State::Session* target = sessionById(id)) {
                    // Opens the field filled with the current title and moves focus to it.
                    m_renaming = id;
                    m_titleField = target->title;
                    m_focus = "titleField";
                    changed();
                }
                return true;
            };
            main->append(rename);
        }
        if (session->card) {
            main->append(buildCard(*session));
        }
    } else if (page.kind == State::Page::Kind::newSession) {
        // The new-session page shows only a heading above the composer bar.
        Node heading = node("heading", "AXHeading");
        heading->title("What should we build?");
        main->append(heading);
    } else {
        Node text = node("otherText", "AXStaticText");
        text->value(m_state.otherPageTitle);
        main->append(text);
        // Other pages return early and get no composer bar.
        return main;
    }
    main->append(buildComposerBar());
    return main;
}

Node SimulatedDesktop::buildComposerBar() {
    Node bar = node("bar", "AXGroup");
    // The mode picker shows its value as its title, while the others show theirs in the
    // description. Usage has no press handler, so pressing it succeeds and does nothing.
    if (m_state.pickersShown) {
        Node mode = node("mode", "AXPopUpButton");
        mode->title(m_state.mode);
        mode->onPress = [this] {
            openMenu({"mode", 0});
            return true;
        };
        Node model = node("model", "AXPopUpButton");
        model->description("Model: " + m_state.model);
        model->onPress = [this] {
            openMenu({"model", 0});
            return true;
        };
        Node effort = node("effort", "AXPopUpButton");
        effort->description("Effort: " + m_state.effort);
        effort->onPress = [this] {
            openMenu({"effort", 0});
            return true;
        };
        Node usage = node("usage", "AXPopUpButton");
        usage->description("Usage: " + m_state.usage);
        bar->append(mode).append(model).append(effort).append(usage);
    }
    std::optional<std::string> folder;
    // The folder comes from the new-session page itself, or otherwise from the project that holds
    // the current session. With neither, there is no folder button.
    if (m_state.page.kind == State::Page::Kind::newSession) {
        folder = m_state.page.folder;
    } else if (State::Project* project = projectOf(m_state.page.session)) {
        folder = project->folder;
    }
    if (folder && !m_state.faults.noFolderPopUp) {
        Node folderButton = node("folder", "AXPopUpButton");
        folderButton->title(*folder);
        bar->append(folderButton);
    }
    Node composer = node("composer", "AXTextArea");
    composer->description("Prompt");
    // With no composer text in the state, the text area has no AXValue at all.
    if (m_state.composer) {
        composer->value(*m_state.composer);
    }
    // Unlike the other fields, the composer rejects writes to attributes it does not handle. A
    // string written to AXValue gets whatever writeComposer returns.
    composer->onSet = [this](const std::string& name, const AxValue& value) {
        if (name == "AXFocused") {
            m_focus = "composer";
            changed();
            return true;
        }
        if (name == "AXValue" && std::holds_alternative<std::string>(value)) {
            return writeComposer(std::get<std::string>(value));
        }
        return false;
    };
    bar->append(composer);
    if (m_state.page.kind == State::Page::Kind::session) {
        State::Session* session = sessionById(m_state.page.session);
        // Stop appears only while the shown session is running. Its effect goes through later, and
        // the stopIgnored fault drops it.
        if (session != nullptr && session->running) {
            const int id = session->id;
            Node stop = node("stop", "AXButton");
            stop->description("Stop response");
            stop->onPress = [this, id] {
                later(m_state.actionDelay, [this, id] {
                    State::Session* target = sessionById(id);
                    if (target != nullptr && !m_state.faults.stopIgnored) {
                        target->running = false;
                        target->status = "Idle";
                    }
                });
                return true;
            };
            bar->append(stop);
        }
    }
    Node send = node("send", "AXButton");
    send->description("Send");
    // The fault both shows Send as disabled and makes a press fail, though the node still counts
    // the press.
    if (m_state.faults.sendDisabled) {
        send->enabled(false);
    }
    send->onPress = [this] {
        if (m_state.faults.sendDisabled) {
            return false;
        }
        pressSend();
        return true;
    };
    bar->append(send);
    return bar;
}

Node SimulatedDesktop::buildCard(State::Session& session) {
    State::Card& card = *session.card;
    const int id = session.id;
    // The card generation is part of every key, so a new generation builds new nodes and marks
    // those a test held from the old one defunct.
    const std::string base = "card:" + std::to_string(id) + ":" + std::to_string(card.generation);
    Node group = node(base, "AXGroup");
    // The permission description appears only when an action is named.
    if (card.kind == "permission" && !card.action.empty()) {
        group->description("Permission request: " + card.action);
    }
    Node text = node(base + ":text", "AXStaticText");
    text->value(card.text);
    group->append(text);
    for (std::size_t index = 0; index < card.options.size(); ++index) {
        const State::Option& option = card.options[index];
        Node control = node(base + ":option:" + std::to_string(index), option.role);
        control->title(option.label);
        if (!option.enabled) {
            control->enabled(false);
        }
        if (card.kind == "question") {
            // Question options show their chosen state as AXValue 1.0 or 0.0.
            control->set("AXValue", option.chosen ? 1.0 : 0.0);
        }
        const bool question = card.kind == "question";
        // Enabled is captured at build time, and a press on a disabled option fails. A
        // non-question press answers the card. A question press toggles the option, looking the
        // card up again by id and checking the index, since the card may have changed since the
        // build.
        control->onPress = [this, id, index, question, enabled = option.enabled] {
            if (!enabled) {
                return false;
            }
            if (!question) {
                answered(id);
                return true;
            }
            State::Session* target = sessionById(id);
            if (target != nullptr && target->card && index < target->card->options.size()) {
                target->card->options[index].chosen = !target->card->options[index].chosen;
                changed();
            }
            return true;
        };
        group->append(control);
    }
    if (card.kind == "question") {
        if (card.freeText) {
            Node field = node(base + ":freeText", "AXTextField");
            field->description("Other answer").value(card.freeTextValue);
            // Only string values written to AXValue are kept, but every write reports success.
            field->onSet = [this, id](const std::string& name, const AxValue& value) {
                State::Session* target = sessionById(id);
                if (target != nullptr && target->card && name == "AXValue" &&
                    std::holds_alternative<std::string>(value)) {
                    target->card->freeTextValue = std::get<std::string>(value);
                    changed();
                }
                return true;
            };
            group->append(field);
        }
        for (const std::string& label : card.submitButtons) {
            // Submit buttons are keyed by label, so two buttons with the same label would share
            // one key.
            Node submit = node(base + ":submit:" + label, "AXButton");
            submit->title(label);
            submit->onPress = [this, id] {
                answered(id);
                return true;
            };
            group->append(submit);
        }
    }
    return group;
}

Node SimulatedDesktop::buildMenu() {
    Node menu = node("menu", "AXMenu");
    const Menu open = *m_menu;
    auto item = [&](const std::string& key, const std::string& title, std::function<bool()> press) {
        Node entry = node("menu:" + key, "AXMenuItem");
        entry->title(title);
        entry->onPress = std::move(press);
        menu->append(entry);
    };
    // An empty picker name means the session menu. Rename only closes the menu. Archive is left
    // out under missingMenuEntry, and under confirmArchive it opens the dialog instead of
    // archiving at once.
    if (open.picker.empty()) {
        item("rename", "Rename", [this] {
            m_menu.reset();
            changed();
            return true;
        });
        if (!m_state.faults.missingMenuEntry) {
            const int id = open.session;
            item("archive", "Archive", [this, id] {
                m_menu.reset();
                if (m_state.faults.confirmArchive) {
                    m_dialog = id;
                } else {
                    archiveSession(id);
                }
                changed();
                return true;
            });
        }
        return menu;
    }
    // Any picker name other than mode or model maps to effort, both for the value it changes and
    // for the list it offers.
    std::string* current = open.picker == "mode" ? &m_state.mode : open.picker == "model" ? &m_state.model : &m_state.effort;
    const std::vector<std::string>& values =
        open.picker == "mode" ? m_state.modes : open.picker == "model" ? m_state.models : m_state.efforts;
    // Under this fault the menu offers only the current value.
    std::vector<std::string> shown = m_state.faults.missingMenuEntry ? std::vector<std::string>{*current} : values;
    for (std::size_t index = 0; index < shown.size(); ++index) {
        const std::string value = shown[index];
        // Entries are keyed by position. Choosing one closes the menu at once, while the value
        // changes later through the captured pointer into m_state, unless pickerIgnored drops it.
        item(open.picker + ":" + std::to_string(index), value, [this, current, value] {
            m_menu.reset();
            changed();
            later(m_state.actionDelay, [this, current, value] {
                if (!m_state.faults.pickerIgnored) {
                    *current = value;
                }
            });
            return true;
        });
    }
    return menu;
}

Node SimulatedDesktop::buildDialog() {
    const int id = *m_dialog;
    Node dialog = node("dialog", "AXGroup");
    dialog->subrole("AXDialog");
    Node text = node("dialog:text", "AXStaticText");
    const State::Session* session = sessionById(id);
    // The session title sits in curly quotes. A session that no longer exists leaves the quotes
    // empty.
    text->value("Archive \u201C" + (session != nullptr ? session->title : std::string()) + "\u201D?");
    Node cancel = node("dialog:cancel", "AXButton");
    cancel->title("Cancel");
    cancel->onPress = [this] {
        m_dialog.reset();
        changed();
        return true;
    };
    Node confirm = node("dialog:archive", "AXButton");
    confirm->title("Archive");
    // Confirm closes the dialog and archives at once, without going through later.
    confirm->onPress = [this, id] {
        m_dialog.reset();
        archiveSession(id);
        changed();
        return true;
    };
    dialog->append(text).append(cancel).append(confirm);
    return dialog;
}

} // namespace veltrune::driver
