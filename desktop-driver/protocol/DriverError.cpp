/*
 * Builds every driver error from a code, a user-facing message and a sent flag, and renders each
 * as a DriverError(...) description for the start-failure line. Messages that name a value put it
 * in typographic quotes; startup and bad-request errors share their code through two helpers, and
 * descriptions of app controls are plain phrases fed into labelMissing. The sent flag is set true
 * by the unconfirmed-action errors and by labelMissing when its caller asks.
 */
#include "desktop-driver/protocol/DriverError.h"

#include "desktop-driver/desktop/TypedText.h"

#include <cstdio>
#include <utility>

namespace veltrune::driver {

namespace {

// Typographic quotation marks around quoted values in messages.
constexpr const char* open = "\u201C";
constexpr const char* close = "\u201D";

// No escaping: the value appears as given, so quoted("x") yields the opening mark, x, and the
// closing mark.
std::string quoted(const std::string& value) { return open + value + close; }

// A text value as the start-failure line shows it: in double quotes, with backslash escapes.
std::string escapedLiteral(const std::string& text) {
    std::string out = "\"";
    for (const char character : text) {
        const auto byte = static_cast<unsigned char>(character);
        // The switch is on the char and the range check on its unsigned value, so bytes from 0x80
        // up reach the default branch and are copied unchanged.
        switch (character) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                char escape[12];
                std::snprintf(escape, sizeof escape, "\\u{%x}", static_cast<unsigned>(byte));
                out += escape;
            } else {
                out += character;
            }
        }
    }
    // Example: a"b followed by a newline becomes "a\"b\n" with the outer quotes added.
    return out + "\"";
}

// Shared by the start-failure errors and the request-shape errors, so each group keeps one code.
DriverError startup(std::string message) { return {"startup", std::move(message)}; }
DriverError badRequest(std::string message) { return {"bad-request", std::move(message)}; }

} // namespace

DriverError::DriverError(std::string code, std::string message, bool sent)
    : m_code(std::move(code)), m_message(std::move(message)), m_sent(sent), m_description(description()) {}

std::string DriverError::description() const {
    // E.g. code "internal", message "Driver failure", sent false gives DriverError(code:
    // "internal", message: "Driver failure", sent: false).
    return "DriverError(code: " + escapedLiteral(m_code) + ", message: " + escapedLiteral(m_message) +
           ", sent: " + (m_sent ? "true" : "false") + ")";
}

// Errors of the server's start, all with the code "startup".
DriverError DriverError::noSecureRandomSource() { return startup("No secure random source"); }
DriverError DriverError::directoryNotOwned() { return startup("Driver directory is not a directory owned by this user"); }
DriverError DriverError::socketFailed() { return startup("socket() failed"); }
DriverError DriverError::socketPathTooLong() { return startup("Socket path too long"); }
DriverError DriverError::couldNotListen() { return startup("Could not listen on the driver socket"); }
DriverError DriverError::couldNotWriteDescriptor() { return startup("Could not write the driver descriptor"); }

// These two carry codes of their own rather than bad-request.
DriverError DriverError::unauthorized() { return {"unauthorized", "Unauthorized"}; }
DriverError DriverError::internal() { return {"internal", "Driver failure"}; }

// Requests that are malformed or name something unknown, all "bad-request"; missing() puts the
// member name after "Missing " as given.
DriverError DriverError::unknownOperation() { return badRequest("Unknown operation"); }
DriverError DriverError::missing(const std::string& member) { return badRequest("Missing " + member); }
DriverError DriverError::missingTarget() { return badRequest("Missing target"); }
DriverError DriverError::unknownTarget() { return badRequest("Unknown target"); }
DriverError DriverError::tooManyLabels() { return badRequest("Too many labels"); }
// The character is named through typedText::codePointName; the message explains that the composer
// cannot take it.
DriverError DriverError::controlCharacterInMessage(char32_t character) {
    return badRequest("The message holds the control character " + typedText::codePointName(character) +
                      ", which Claude Desktop's composer cannot take");
}
DriverError DriverError::lineBreakInTitle() { return badRequest("The new title holds a line break; a title is one line"); }
DriverError DriverError::controlCharacterInTitle(char32_t character) {
    return badRequest("The new title holds the control character " + typedText::codePointName(character) +
                      ", which a title cannot hold");
}

// The code tells an untrusted driver apart from an app that is absent, failed to start or is
// missing; appNotRunning and appCouldNotStart share one code with different messages.
DriverError DriverError::notTrusted() {
    return {"not-trusted", "Allow Veltrune Desktop Driver in System Settings > Privacy & Security > Accessibility"};
}
DriverError DriverError::appNotRunning() { return {"app-not-running", "Claude Desktop is not running"}; }
DriverError DriverError::appCouldNotStart() { return {"app-not-running", "Claude Desktop could not be started"}; }
DriverError DriverError::appMissing() { return {"app-missing", "Claude Desktop is not installed on this Mac"}; }
DriverError DriverError::unsupportedVersion(const std::string& version) {
    return {"unsupported-version", "Claude Desktop " + version + " is not a version Veltrune can drive yet"};
}

// The caller passes a phrase from one of the description functions below and whether the action
// was already sent.
DriverError DriverError::labelMissing(const std::string& description, bool sent) {
    return {"label-missing", "Claude Desktop no longer shows " + description + " where Veltrune expects it", sent};
}
// Phrases for labelMissing, each read after "no longer shows"; e.g. composerDescription() gives
// "... no longer shows its prompt composer where ...".
std::string DriverError::codeWindowDescription() { return "its Code window (sidebar and session list)"; }
std::string DriverError::sidebarDescription() { return "its sidebar"; }
std::string DriverError::composerDescription() { return "its prompt composer"; }
std::string DriverError::sendButtonDescription() { return "an enabled Send button"; }
std::string DriverError::pickerDescription(const std::string& pickerName) { return "its " + pickerName + " picker"; }
std::string DriverError::renameControlDescription(const std::string& title) {
    return "the rename control for " + quoted(title);
}
std::string DriverError::titleFieldDescription() { return "the session title field"; }
std::string DriverError::archiveItemDescription() { return "an Archive item in the session menu"; }

// The project is added only when given: title "A" with project "P" reads "...named "A" in "P";
// rename one first".
DriverError DriverError::ambiguousSession(const std::string& title, const std::optional<std::string>& project) {
    std::string message = "Claude Desktop shows more than one session named " + quoted(title);
    if (project) {
        message += " in " + quoted(*project);
    }
    return {"ambiguous", message + "; rename one first"};
}
DriverError DriverError::ambiguousProject(const std::string& folder) {
    return {"ambiguous", "Claude Desktop lists more than one " + quoted(folder) + " project"};
}
// Both share session-not-found; sessionNotListed adds a hint that the session may be archived or
// filtered out.
DriverError DriverError::sessionNotListed(const std::string& title) {
    return {"session-not-found", "Claude Desktop's sidebar does not list " + quoted(title) + " (archived or filtered out?)"};
}
DriverError DriverError::sessionNotListedAnyMore(const std::string& title) {
    return {"session-not-found", "Claude Desktop's sidebar does not list " + quoted(title)};
}
DriverError DriverError::sessionNotOpened(const std::string& title) {
    return {"navigation-failed", "Claude Desktop did not open " + quoted(title)};
}
DriverError DriverError::newSessionNotOpened() { return {"navigation-failed", "Claude Desktop did not open a new session"}; }
DriverError DriverError::projectNotFound(const std::string& folder) {
    return {"project-not-found",
            "Claude Desktop's sidebar has no " + quoted(folder) + " project yet; open that folder in Claude Desktop once"};
}
// With no shown folder the text "no folder" is quoted in its place.
DriverError DriverError::folderMismatch(const std::optional<std::string>& shownFolder, const std::string& requestedFolder) {
    return {"folder-mismatch", "Claude Desktop's new session is set to " + quoted(shownFolder.value_or("no folder")) +
                                   ", not " + quoted(requestedFolder)};
}
DriverError DriverError::composerBusy() {
    return {"composer-busy", "Claude Desktop's composer already holds unsent text; Veltrune will not overwrite it"};
}
// compose-failed is shared by the message, focus, title, layout and input-method errors below;
// guard-changed keeps its own code.
DriverError DriverError::composeFailed() { return {"compose-failed", "Claude Desktop did not accept the message text"}; }
DriverError DriverError::focusLostWhileTyping() {
    return {"compose-failed", "Claude Desktop lost the keyboard focus while Veltrune was typing; nothing was sent"};
}
DriverError DriverError::titleNotAccepted() { return {"compose-failed", "Claude Desktop did not accept the new title"}; }
// Both keep the code of `instead` and only replace its message, so a caller's expected code
// survives a keyboard hold or a locked screen.
DriverError DriverError::keyboardHeld(const DriverError& instead) {
    return {instead.code(), "Another program holds the keyboard (the screen may be locked); nothing was sent"};
}
DriverError DriverError::screenLocked(const DriverError& instead) {
    return {instead.code(), "The screen is locked; nothing was sent"};
}
DriverError DriverError::keyboardChangedWhileTyping() {
    return {"compose-failed",
            "The keyboard layout changed while Veltrune was typing (another layout locked or latched); nothing was sent"};
}
DriverError DriverError::inputMethodChangedTheText(const std::string& inputMethod) {
    return {"compose-failed", "Claude Desktop's composer shows other text than Veltrune typed: its input method (" +
                                  inputMethod + ") turns typed keys into a composition; switch it to direct input. "
                                                "Nothing was sent"};
}
DriverError DriverError::guardChanged() {
    return {"guard-changed",
            "Claude Desktop changed to another session or folder while Veltrune was typing; nothing was sent"};
}
// The unconfirmed-action errors (send, stop, answer, rename, archive) are the ones made with sent
// true.
DriverError DriverError::sendUnconfirmed() {
    return {"send-unconfirmed", "Claude Desktop did not confirm the message was sent", true};
}
DriverError DriverError::notRunning(const std::string& title) {
    return {"not-running", "Claude Desktop shows no Stop control for " + quoted(title)};
}
DriverError DriverError::stopUnconfirmed() { return {"stop-unconfirmed", "Claude Desktop did not confirm the stop", true}; }
// Both use interaction-gone: one when the request vanished, one when another has replaced it.
DriverError DriverError::interactionGone() { return {"interaction-gone", "Claude Desktop no longer shows that request"}; }
DriverError DriverError::interactionChanged() {
    return {"interaction-gone", "Claude Desktop shows a different request now"};
}
// Three missing-option errors share option-missing; the label is quoted, and the free-text case
// has none.
DriverError DriverError::requestButtonMissing(const std::string& label) {
    return {"option-missing", "Claude Desktop's request has no " + quoted(label) + " button"};
}
DriverError DriverError::questionOptionMissing(const std::string& label) {
    return {"option-missing", "Claude Desktop's question has no " + quoted(label) + " option"};
}
DriverError DriverError::freeTextFieldMissing() {
    return {"option-missing", "Claude Desktop's question has no free-text field"};
}
DriverError DriverError::answerUnconfirmed() {
    return {"answer-unconfirmed", "Claude Desktop did not confirm the answer", true};
}
DriverError DriverError::renameUnconfirmed() {
    return {"rename-unconfirmed", "Claude Desktop did not confirm the new title", true};
}
DriverError DriverError::archiveUnconfirmed() {
    return {"archive-unconfirmed", "Claude Desktop did not confirm the archive", true};
}
DriverError DriverError::confirmationRequired(const std::string& title) {
    return {"confirmation-required",
            "Claude Desktop asks for confirmation before archiving " + quoted(title) + "; archive it in the app"};
}
// settingUnavailable quotes the candidate; settingFailed puts it in unquoted.
DriverError DriverError::settingUnavailable(const std::string& pickerName, const std::string& firstCandidate) {
    return {"setting-unavailable", "Claude Desktop's " + pickerName + " menu has no " + quoted(firstCandidate)};
}
DriverError DriverError::settingFailed(const std::string& pickerName, const std::string& firstCandidate) {
    return {"setting-failed", "Claude Desktop did not switch its " + pickerName + " to " + firstCandidate};
}

} // namespace veltrune::driver
