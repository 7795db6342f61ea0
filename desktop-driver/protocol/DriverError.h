#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace veltrune::driver {

// The driver's one error value. Operations throw it; the server turns it into a failure
// reply ("code", "message", "sent"). `sent` is true only for the "-unconfirmed" codes: the
// request may already have had its effect in Claude Desktop, so repeating it could act twice.
// Every code and message text the driver uses is made by one of the functions below.
class DriverError : public std::exception {
public:
    DriverError(std::string code, std::string message, bool sent = false);

    const std::string& code() const { return m_code; }
    const std::string& message() const { return m_message; }
    bool sent() const { return m_sent; }

    // The form of the start-failure line:
    // DriverError(code: "startup", message: "Socket path too long", sent: false)
    std::string description() const;
    const char* what() const noexcept override { return m_description.c_str(); }

    friend bool operator==(const DriverError& left, const DriverError& right) {
        return left.m_code == right.m_code && left.m_message == right.m_message && left.m_sent == right.m_sent;
    }

    // "startup": only in the start-failure line.
    static DriverError noSecureRandomSource();
    static DriverError directoryNotOwned();
    static DriverError socketFailed();
    static DriverError socketPathTooLong();
    static DriverError couldNotListen();
    static DriverError couldNotWriteDescriptor();

    static DriverError unauthorized();
    static DriverError internal();

    // "bad-request"
    static DriverError unknownOperation();
    static DriverError missing(const std::string& member);
    static DriverError missingTarget();
    static DriverError unknownTarget();
    // An answer list longer than any card could use.
    static DriverError tooManyLabels();
    // A message or a new title holding a character it may not hold (typedText).
    static DriverError controlCharacterInMessage(char32_t character);
    static DriverError lineBreakInTitle();
    static DriverError controlCharacterInTitle(char32_t character);

    static DriverError notTrusted();
    static DriverError appNotRunning();
    static DriverError appCouldNotStart();
    static DriverError appMissing();
    static DriverError unsupportedVersion(const std::string& version);

    // "label-missing" for a description of the missing element; the descriptions in use
    // are the functions after it.
    static DriverError labelMissing(const std::string& description, bool sent = false);
    static std::string codeWindowDescription();
    static std::string sidebarDescription();
    static std::string composerDescription();
    static std::string sendButtonDescription();
    static std::string pickerDescription(const std::string& pickerName);
    static std::string renameControlDescription(const std::string& title);
    static std::string titleFieldDescription();
    static std::string archiveItemDescription();

    static DriverError ambiguousSession(const std::string& title, const std::optional<std::string>& project);
    static DriverError ambiguousProject(const std::string& folder);
    static DriverError sessionNotListed(const std::string& title);
    static DriverError sessionNotListedAnyMore(const std::string& title);
    static DriverError sessionNotOpened(const std::string& title);
    static DriverError newSessionNotOpened();
    static DriverError projectNotFound(const std::string& folder);
    // `shownFolder` absent: the new session has no folder.
    static DriverError folderMismatch(const std::optional<std::string>& shownFolder, const std::string& requestedFolder);
    static DriverError composerBusy();
    static DriverError composeFailed();
    // The keyboard focus left Claude Desktop while its text was typed: typing stopped there,
    // nothing more went out and nothing was sent.
    static DriverError focusLostWhileTyping();
    // The title field of a rename did not take the new title; the edit was cancelled.
    static DriverError titleNotAccepted();
    // Another program holds the keyboard (a screen locker, a menu left open): no key went out
    // and nothing was sent. The request ends with the code of `instead`, the error the step
    // that needed the key ends with ("compose-failed" for typing).
    static DriverError keyboardHeld(const DriverError& instead);
    // The desktop tells that the screen is locked: no key went out, nothing was sent; the
    // code as for keyboardHeld.
    static DriverError screenLocked(const DriverError& instead);
    // The keyboard layout group, or a latch, changed while keys were being typed.
    static DriverError keyboardChangedWhileTyping();
    // The field showed other text than was typed, and the app types through an input method
    // (inputMethod::ofProcess), named here.
    static DriverError inputMethodChangedTheText(const std::string& inputMethod);
    static DriverError guardChanged();
    static DriverError sendUnconfirmed();
    static DriverError notRunning(const std::string& title);
    static DriverError stopUnconfirmed();
    static DriverError interactionGone();
    static DriverError interactionChanged();
    static DriverError requestButtonMissing(const std::string& label);
    static DriverError questionOptionMissing(const std::string& label);
    static DriverError freeTextFieldMissing();
    static DriverError answerUnconfirmed();
    static DriverError renameUnconfirmed();
    static DriverError archiveUnconfirmed();
    static DriverError confirmationRequired(const std::string& title);
    static DriverError settingUnavailable(const std::string& pickerName, const std::string& firstCandidate);
    static DriverError settingFailed(const std::string& pickerName, const std::string& firstCandidate);

private:
    std::string m_code;
    std::string m_message;
    bool m_sent;
    std::string m_description;
};

} // namespace veltrune::driver
