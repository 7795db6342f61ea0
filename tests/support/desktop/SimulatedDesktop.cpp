/*
 * Implements the simulated app's behaviour on top of its state and a virtual clock. Any mutation
 * ends in changed(), which only marks the tree dirty. root(), element() and application() call
 * refresh(), which rebuilds the tree lazily through build(). Reactions to sends, answers,
 * archives, renames and launches are queued with later() and only take effect when the driver
 * sleeps on the clock past their delay. platform() hands the driver pointers into this one object,
 * so every platform part shares its state and its record.
 */
#include "SimulatedDesktop.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/protocol/DriverError.h"

#include <algorithm>
#include <utility>

namespace veltrune::driver {

std::shared_ptr<SimulatedDesktop> SimulatedDesktop::make(State state) {
    return std::make_shared<SimulatedDesktop>(std::move(state));
}

SimulatedDesktop::SimulatedDesktop(State state)
    : m_state(std::move(state)), m_clock(std::make_shared<VirtualClock>()), m_root(FixtureNode::make("AXApplication")) {
    for (const State::Project& project : m_state.projects) {
        for (const State::Session& session : project.sessions) {
            // Ids of sessions the app creates start above the highest loaded id. For example,
            // loaded ids 1, 2 and 5 leave m_nextId at 6.
            m_nextId = std::max(m_nextId, session.id + 1);
        }
    }
    // The root is given its owner so it can ask for a refresh before it answers.
    m_root->setOwner(this);
    // The trust flag is mirrored into an atomic so isTrusted() reads it without touching m_state.
    m_trusted = m_state.trusted;
}

ClaudeDesktop::Platform SimulatedDesktop::platform() {
    const auto self = shared_from_this();
    // Aliasing constructors: each pointer shares ownership of the whole desktop, so the platform
    // keeps it alive. shared_from_this() requires the desktop to already be owned by a shared_ptr,
    // as make() ensures. The clock pointer uses the desktop's control block, not m_clock's.
    return {
        std::shared_ptr<const AccessibilityTrust>(self, static_cast<const AccessibilityTrust*>(this)),
        std::shared_ptr<DesktopAppLocator>(self, static_cast<DesktopAppLocator*>(this)),
        std::shared_ptr<AxSystem>(self, static_cast<AxSystem*>(this)),
        std::shared_ptr<KeySender>(self, static_cast<KeySender*>(this)),
        std::shared_ptr<WaitClock>(self, m_clock.get()),
    };
}

void SimulatedDesktop::changed() {
    m_dirty = true;
    // Trust is re-read here so a test that flips state().trusted and calls changed() is seen by
    // isTrusted().
    m_trusted = m_state.trusted;
}

void SimulatedDesktop::refresh() {
    // A refresh reached while build() is running is skipped, so building never recurses into
    // itself.
    if (m_dirty && !m_building) {
        build();
    }
}

std::shared_ptr<FixtureNode> SimulatedDesktop::root() {
    refresh();
    return m_root;
}

std::shared_ptr<FixtureNode> SimulatedDesktop::element(const std::string& key) {
    refresh();
    const auto found = m_nodes.find(key);
    // Keys that the current tree does not hold give null.
    return found == m_nodes.end() ? nullptr : found->second;
}

SimulatedDesktop::State::Session* SimulatedDesktop::session(const std::string& title,
                                                            const std::optional<std::string>& project) {
    for (State::Project& candidate : m_state.projects) {
        // Without a project, every project is searched. With one, only projects whose folder
        // equals it are searched, so folderless projects never match a given folder. The first
        // match in project order, then session order, wins.
        if (project && candidate.folder != project) {
            continue;
        }
        for (State::Session& found : candidate.sessions) {
            if (found.title == title) {
                return &found;
            }
        }
    }
    return nullptr;
}

SimulatedDesktop::State::Session* SimulatedDesktop::sessionById(int id) {
    for (State::Project& project : m_state.projects) {
        for (State::Session& found : project.sessions) {
            if (found.id == id) {
                return &found;
            }
        }
    }
    return nullptr;
}

SimulatedDesktop::State::Project* SimulatedDesktop::projectOf(int id) {
    for (State::Project& project : m_state.projects) {
        for (const State::Session& found : project.sessions) {
            if (found.id == id) {
                return &project;
            }
        }
    }
    return nullptr;
}

void SimulatedDesktop::show(const State::Page& page) {
    m_state.page = page;
    // Showing any page abandons a rename in progress.
    m_renaming.reset();
    changed();
}

void SimulatedDesktop::showSession(const std::string& title, const std::optional<std::string>& project) {
    // An unknown title leaves the page unchanged.
    if (State::Session* found = session(title, project)) {
        show({State::Page::Kind::session, found->id, {}});
    }
}

void SimulatedDesktop::later(double delay, std::function<void()> change) {
    // The change runs only when the clock's sleep or runDue reaches it. It is followed by
    // changed() so the next refresh rebuilds the tree.
    m_clock->after(delay, [this, change = std::move(change)] {
        change();
        changed();
    });
}

void SimulatedDesktop::openMenu(Menu menu) {
    ++record.menuOpens;
    m_menu = std::move(menu);
    changed();
}

bool SimulatedDesktop::writeComposer(const std::string& text) {
    // Counted before the fault check, so refused writes are counted too.
    ++record.composerWrites;
    // refuseSetValue of 2 makes the first two writes return false and the third succeed.
    if (m_state.faults.refuseSetValue > 0) {
        --m_state.faults.refuseSetValue;
        return false;
    }
    std::string kept = text;
    if (m_state.faults.truncateComposer || m_state.faults.loseFocusWhileTyping) {
        // Halving is by bytes. For example, "hello!" is kept as "hel".
        kept = kept.substr(0, kept.size() / 2);
    }
    // An empty text never triggers the focus fault; otherwise the half is stored before the throw,
    // so the driver finds partial text.
    if (m_state.faults.loseFocusWhileTyping && !text.empty()) {
        // Typing stopped where the focus left; what was typed stays.
        m_state.composer = kept;
        changed();
        throw DriverError::focusLostWhileTyping();
    }
    if (m_state.faults.reflowComposer && !text.empty()) {
        // The app re-wraps the text: every space becomes a line break and an invisible
        // character sneaks in at the end.
        std::replace(kept.begin(), kept.end(), ' ', '\n');
        kept = "\u200B" + kept + "\n";
    }
    if (m_state.typingRate > 0) {
        // The keys follow those still on their way.
        m_pendingKeys.push_back({kept, std::nullopt});
        // A timer is started only for the first queued write, because a running typeStep chain
        // reschedules itself while writes remain.
        if (m_pendingKeys.size() == 1) {
            m_clock->after(typingStep, [this] { typeStep(); });
        }
    } else {
        m_state.composer = kept;
    }
    if (m_state.faults.pageChangesWhileTyping && !text.empty()) {
        // The fault fires once. It moves to the first session, in project order, that is not the
        // current page. With none, the write ends normally below.
        m_state.faults.pageChangesWhileTyping = false;
        for (const State::Project& project : m_state.projects) {
            for (const State::Session& other : project.sessions) {
                if (!(m_state.page.kind == State::Page::Kind::session && m_state.page.session == other.id)) {
                    m_state.page = {State::Page::Kind::session, other.id, {}};
                    changed();
                    return true;
                }
            }
        }
    }
    changed();
    return true;
}

void SimulatedDesktop::typeStep() {
    // The budget is characters per step, at least one. At a rate of 100, that is 100 × 0.05 = 5
    // characters. At a rate of 10, 0.5 truncates to 0 and is clamped to 1.
    auto budget = std::max<std::size_t>(1, static_cast<std::size_t>(m_state.typingRate * typingStep));
    while (budget > 0 && !m_pendingKeys.empty()) {
        PendingWrite& write = m_pendingKeys.front();
        if (!write.delivered) {
            // The first key replaces what the composer holds (all of it selected); for the
            // empty text that key is a deletion.
            m_state.composer = std::string();
            // Setting delivered to 0 marks the write as started, so the composer is cleared only
            // once per write.
            write.delivered = 0;
            if (write.text.empty()) {
                // Only the empty text pays for its clearing key. A non-empty text's first
                // character stands in for the replacement.
                --budget;
            }
        }
        std::size_t& delivered = *write.delivered;
        while (budget > 0 && delivered < write.text.size()) {
            // One character: a lead byte and its continuation bytes.
            std::size_t end = delivered + 1;
            // UTF-8 continuation bytes (10xxxxxx) stay with their lead byte, so a two-byte "é"
            // costs one unit of budget.
            while (end < write.text.size() && (static_cast<unsigned char>(write.text[end]) & 0xC0) == 0x80) {
                ++end;
            }
            m_state.composer->append(write.text, delivered, end - delivered);
            delivered = end;
            --budget;
        }
        if (delivered >= write.text.size()) {
            // A finished write is dropped and the loop continues with the next write in the same
            // step while budget remains.
            m_pendingKeys.pop_front();
        }
    }
    changed();
    if (!m_pendingKeys.empty()) {
        m_clock->after(typingStep, [this] { typeStep(); });
    }
}

void SimulatedDesktop::pressSend() {
    ++record.sendPresses;
    const std::string message = m_state.composer.value_or(std::string());
    // A press with an empty or absent composer is counted but schedules nothing.
    if (message.empty()) {
        return;
    }
    // The message and page are captured at press time, so navigating before the delay does not
    // redirect the send.
    const State::Page page = m_state.page;
    later(m_state.sendDelay, [this, message, page] {
        // The message is recorded even when no session ends up receiving it.
        record.sent.push_back(message);
        if (!m_state.faults.sendNeverClears) {
            m_state.composer = std::string();
        }
        if (page.kind == State::Page::Kind::session) {
            // If the session was archived in the meantime, nothing further happens.
            if (State::Session* target = sessionById(page.session)) {
                target->running = true;
                target->status = "Running";
                target->transcript.push_back(message);
            }
            return;
        }
        if (page.kind != State::Page::Kind::newSession) {
            return;
        }
        for (State::Project& project : m_state.projects) {
            // project.folder is optional, so a folderless project never matches. With no matching
            // project, no session is created.
            if (project.folder != page.folder) {
                continue;
            }
            State::Session created;
            created.id = m_nextId++;
            // The title is the first 30 bytes of the message.
            created.title = message.substr(0, 30);
            created.status = "Running";
            created.running = true;
            created.transcript.push_back(message);
            const int id = created.id;
            // New sessions go to the front of their project's list.
            project.sessions.insert(project.sessions.begin(), std::move(created));
            if (!m_state.faults.newSessionStays) {
                later(m_state.newSessionDelay, [this, id] {
                    // The switch happens only if the app is still on a new-session page when the
                    // delay ends.
                    if (m_state.page.kind == State::Page::Kind::newSession) {
                        m_state.page = {State::Page::Kind::session, id, {}};
                    }
                });
            }
            return;
        }
    });
}

void SimulatedDesktop::answered(int id) {
    later(m_state.actionDelay, [this, id] {
        State::Session* target = sessionById(id);
        // The answer does nothing if the session is gone, has no card, or the fault is set.
        if (target == nullptr || !target->card || m_state.faults.answerIgnored) {
            return;
        }
        if (m_state.faults.answerReplacesCard) {
            // The card stays, with a bumped generation and every choice cleared. This mimics a
            // fresh element with identical content.
            ++target->card->generation;
            for (State::Option& option : target->card->options) {
                option.chosen = false;
            }
            return;
        }
        target->card.reset();
        target->running = true;
        target->status = "Running";
    });
}

void SimulatedDesktop::archiveSession(int id) {
    later(m_state.actionDelay, [this, id] {
        if (m_state.faults.archiveIgnored) {
            return;
        }
        for (State::Project& project : m_state.projects) {
            // The session is removed from whichever project holds it.
            std::erase_if(project.sessions, [id](const State::Session& found) { return found.id == id; });
        }
        if (m_state.page.kind == State::Page::Kind::session && m_state.page.session == id) {
            // Leaving an archived session's page falls back to the default page, of kind other.
            m_state.page = {};
        }
    });
}

// The platform's parts.

std::optional<std::filesystem::path> SimulatedDesktop::installedLocation() {
    if (!m_state.installed) {
        return std::nullopt;
    }
    return std::filesystem::path(installedPath);
}

std::optional<RunningApp> SimulatedDesktop::running() {
    if (!m_state.running) {
        return std::nullopt;
    }
    RunningApp app{pid, std::nullopt};
    if (m_state.runningLocationKnown) {
        app.location = std::filesystem::path(runningPath);
    }
    return app;
}

std::optional<std::string> SimulatedDesktop::version(const std::filesystem::path& location) {
    // Versions are known only for the two fixed paths, and only while the app is installed or
    // running respectively.
    if (location == installedPath && m_state.installed) {
        return m_state.installedVersion;
    }
    if (location == runningPath && m_state.running) {
        return m_state.version;
    }
    return std::nullopt;
}

std::optional<RunningApp> SimulatedDesktop::open(const std::filesystem::path& location, double timeoutSeconds) {
    ++record.launches;
    if (m_state.faults.launchFails || location != installedPath) {
        // A failed launch consumes the whole timeout on the virtual clock, running any events due
        // within it.
        m_clock->sleep(timeoutSeconds);
        return std::nullopt;
    }
    // Even when the timeout is shorter than launchDelay, a launch from the installed path succeeds
    // after the timeout.
    m_clock->sleep(std::min(m_state.launchDelay, timeoutSeconds));
    m_state.running = true;
    m_state.version = m_state.installedVersion;
    m_windowsReady = false;
    // The Code window only becomes ready after codeWindowDelay, so the driver must wait for it
    // after a launch.
    later(m_state.codeWindowDelay, [this] { m_windowsReady = true; });
    changed();
    // The returned location is present only when runningLocationKnown is set.
    return running();
}

void SimulatedDesktop::activate(const RunningApp&) { ++record.activations; }

std::shared_ptr<AxApp> SimulatedDesktop::application(std::int32_t processId) {
    refresh();
    if (processId == pid && m_state.running) {
        return m_root;
    }
    // Another pid, or a stopped app, gets a fresh defunct node rather than null.
    auto gone = FixtureNode::make();
    gone->setDefunct(true);
    return gone;
}

KeySender::Outcome SimulatedDesktop::post(std::uint16_t keyCode, std::int32_t, std::uint64_t) {
    // keyboardHeld is checked before screenLocked. Keys blocked by either are not recorded.
    if (m_state.faults.keyboardHeld) {
        return Outcome::keyboardHeld;
    }
    if (m_state.faults.screenLocked) {
        return Outcome::screenLocked;
    }
    record.keys.push_back(keyCode);
    // Escape closes any menu and dialog and cancels a rename, returning focus to the composer.
    if (keyCode == AX::escape) {
        m_menu.reset();
        m_dialog.reset();
        if (m_renaming) {
            m_renaming.reset();
            m_focus = "composer";
        }
        changed();
    } else if (keyCode == AX::returnKey && m_renaming) {
        const int id = *m_renaming;
        // The title is captured when Return is pressed; later edits to the field do not affect it.
        const std::string newTitle = m_titleField;
        m_renaming.reset();
        m_focus = "composer";
        changed();
        later(m_state.actionDelay, [this, id, newTitle] {
            // An empty title is never applied.
            if (m_state.faults.renameIgnored || newTitle.empty()) {
                return;
            }
            if (State::Session* target = sessionById(id)) {
                target->title = newTitle;
            }
        });
    }
    return Outcome::posted;
}

} // namespace veltrune::driver
