// Moving about Claude Desktop: opening a session or a new session, going back to an earlier
// page, and setting a picker.
#include "desktop-driver/desktop/ClaudeDesktop.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/desktop/Labels.h"
#include "desktop-driver/protocol/DriverError.h"

#include <QString>

#include <algorithm>

namespace veltrune::driver {

namespace {

constexpr int maxRevealPresses = 10;
constexpr double revealPause = 0.4;
constexpr double openTimeout = 6.0;
constexpr double navigationMenuTimeout = 2.0;

std::string lowered(const std::string& text) { return QString::fromStdString(text).toLower().toStdString(); }

bool isLineEnd(QChar unit) {
    const char16_t code = unit.unicode();
    return code == u'\n' || code == u'\r' || code == 0x0B || code == 0x0C || code == 0x85 || code == 0x2028 ||
           code == 0x2029;
}

// The first non-empty line of a menu entry's text (the whole text when no line has
// anything), without surrounding spaces and tabs, in lower case.
std::string entryText(const std::string& text) {
    const QString source = QString::fromStdString(text);
    QString line = source;
    qsizetype start = 0;
    while (start <= source.size()) {
        qsizetype end = start;
        while (end < source.size() && !isLineEnd(source.at(end))) {
            ++end;
        }
        if (end > start) {
            line = source.mid(start, end - start);
            break;
        }
        start = end + 1;
    }
    qsizetype first = 0;
    qsizetype last = line.size();
    const auto blank = [](QChar unit) { return unit == QLatin1Char(' ') || unit == QLatin1Char('\t'); };
    while (first < last && blank(line.at(first))) {
        ++first;
    }
    while (last > first && blank(line.at(last - 1))) {
        --last;
    }
    return line.mid(first, last - first).toLower().toStdString();
}

bool isSessionPage(const ShownPage& page, const std::string& title) {
    return page.kind == ShownPage::Kind::session && page.title == title;
}

} // namespace

void ClaudeDesktop::open(const Session& session, const std::string& title, const std::optional<std::string>& project) {
    const ShownPage page = shown(session.window);
    if (isSessionPage(page, title) && page.isIn(project)) {
        return;
    }
    std::optional<SidebarRow> row = uniqueRow(session.window, title, project);
    int presses = 0;
    while (!row) {
        if (!project || presses >= maxRevealPresses) {
            throw DriverError::sessionNotListed(title);
        }
        const std::string suffix = " in " + *project;
        const AxElement showMore = AX::first(session.window, [&suffix](const AxElement& element) {
            if (AX::role(element) != "AXButton") {
                return false;
            }
            const std::string label = AX::label(element);
            return Labels::startsWith(label, Labels::showMorePrefix) && Labels::endsWith(label, suffix);
        });
        if (!showMore) {
            throw DriverError::sessionNotListed(title);
        }
        AX::press(showMore);
        ++presses;
        clock().sleep(revealPause);
        row = uniqueRow(session.window, title, project);
    }
    AX::press(row->button);
    if (!AX::wait(clock(), openTimeout, [&] { return isSessionPage(shown(session.window), title); })) {
        throw DriverError::sessionNotOpened(title);
    }
}

void ClaudeDesktop::openNewSession(const Session& session, const std::string& folder) {
    const std::string label = std::string(Labels::newSessionPrefix) + folder;
    const AxElements buttons = AX::all(session.window, [&label](const AxElement& element) {
        return AX::role(element) == "AXButton" && AX::label(element) == label;
    });
    if (buttons.empty()) {
        throw DriverError::projectNotFound(folder);
    }
    if (buttons.size() > 1) {
        throw DriverError::ambiguousProject(folder);
    }
    AX::press(buttons.front());
    if (!AX::wait(clock(), openTimeout,
                  [&] { return shown(session.window).kind == ShownPage::Kind::newSession; })) {
        throw DriverError::newSessionNotOpened();
    }
}

bool ClaudeDesktop::restore(const Session& session, const ShownPage& previous) {
    try {
        const ShownPage now = shown(session.window);
        if (now.kind == previous.kind && now.title == previous.title) {
            return true;
        }
        switch (previous.kind) {
        case ShownPage::Kind::other:
            return false;
        case ShownPage::Kind::newSession:
            if (!previous.folder) {
                return false;
            }
            try {
                openNewSession(session, *previous.folder);
                return true;
            } catch (...) {
                return false;
            }
        case ShownPage::Kind::session:
            break;
        }
        if (!previous.title) {
            return false;
        }
        if (previous.folder) {
            try {
                open(session, *previous.title, previous.folder);
                return true;
            } catch (...) {
            }
        }
        try {
            open(session, *previous.title, std::nullopt);
            return true;
        } catch (...) {
            return false;
        }
    } catch (...) {
        return false;
    }
}

AxElement ClaudeDesktop::pickerPopUp(const AxElement& window, const std::string& picker) {
    const AxElement main = mainPane(window);
    if (picker == "mode") {
        return modePopUp(main);
    }
    if (picker == "model") {
        return popUp(main, Labels::modelPrefix);
    }
    if (picker == "effort") {
        return popUp(main, Labels::effortPrefix);
    }
    return nullptr;
}

std::optional<std::string> ClaudeDesktop::pickerValue(const AxElement& window, const std::string& picker) {
    const AxElement found = pickerPopUp(window, picker);
    if (!found) {
        return std::nullopt;
    }
    if (picker == "mode") {
        return AX::title(found);
    }
    const std::string_view prefix = picker == "model" ? Labels::modelPrefix : Labels::effortPrefix;
    const std::string description = AX::desc(found);
    if (!Labels::startsWith(description, prefix)) {
        return std::nullopt;
    }
    return description.substr(prefix.size());
}

void ClaudeDesktop::choose(const Session& session, const std::string& picker,
                           const std::vector<std::string>& candidates) {
    const AxElement found = pickerPopUp(session.window, picker);
    if (!found) {
        throw DriverError::labelMissing(DriverError::pickerDescription(picker));
    }
    std::vector<std::string> wanted;
    for (const std::string& candidate : candidates) {
        wanted.push_back(lowered(candidate));
    }
    const std::string firstCandidate = candidates.empty() ? std::string() : candidates.front();
    const auto isWanted = [&wanted](const std::string& text) {
        return std::find(wanted.begin(), wanted.end(), text) != wanted.end();
    };
    const auto currentIsWanted = [&] {
        const auto current = pickerValue(session.window, picker);
        return current && isWanted(lowered(*current));
    };
    if (currentIsWanted()) {
        return;
    }

    AX::press(found);
    AxElement entry;
    const auto findEntry = [&] {
        entry = nullptr;
        std::size_t bestRank = Labels::menuEntryRoles.size();
        AX::walk(session.root, [&](const AxElement& element, int) {
            const std::string role = AX::role(element);
            const auto rank = static_cast<std::size_t>(
                std::find(Labels::menuEntryRoles.begin(), Labels::menuEntryRoles.end(), role) -
                Labels::menuEntryRoles.begin());
            if (rank < bestRank) {
                std::string text = AX::label(element);
                if (text.empty()) {
                    text = AX::value(element).value_or(std::string());
                }
                if (isWanted(entryText(text)) && inMenu(element)) {
                    entry = element;
                    bestRank = rank;
                }
            }
            return AX::Visit::descend;
        });
        return entry != nullptr;
    };
    if (!AX::wait(clock(), navigationMenuTimeout, findEntry)) {
        const DriverError unavailable = DriverError::settingUnavailable(picker, firstCandidate);
        sendKey(session, AX::escape, unavailable);
        throw unavailable;
    }
    AX::press(entry);
    if (!AX::wait(clock(), navigationMenuTimeout, currentIsWanted)) {
        const DriverError failed = DriverError::settingFailed(picker, firstCandidate);
        sendKey(session, AX::escape, failed);
        throw failed;
    }
}

} // namespace veltrune::driver
