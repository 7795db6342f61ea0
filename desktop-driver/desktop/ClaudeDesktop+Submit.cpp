// Submitting a message: into an existing session or a new session of a project, after the
// pickers are set, never over text the user left in the composer, never into a page other
// than the one it was typed into, and reported as sent only once the composer emptied.
#include "desktop-driver/desktop/ClaudeDesktop.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/ax/AxText.h"
#include "desktop-driver/desktop/Labels.h"
#include "desktop-driver/desktop/TypedText.h"
#include "desktop-driver/protocol/DriverError.h"

namespace veltrune::driver {

namespace {

// Typing ends once the composer holds the text, or once it has not changed for
// `typingQuiet`: keys still on their way keep changing it. A text that arrives a key at a
// time takes longer the longer it is, so the whole wait is bounded by its length, never by
// a fixed time.
constexpr double typingQuiet = 1.5;
constexpr double typingTimeout = 1.5;
constexpr double typingTimePerCharacter = 0.25;
constexpr double activationPause = 0.3;
// Before the composer is typed into again or emptied after a failure, it must have stopped
// changing for a while, so that no key still on its way lands afterwards. An app may tell of
// typed text in batches seconds apart, the further apart the longer the text.
constexpr double settleQuiet = 3.0;
constexpr double settleQuietPerCharacter = 0.001;
constexpr double settleTimeout = 120.0;
constexpr double clearTimeout = 1.5;
constexpr int clearAttempts = 3;
constexpr double sendTimeout = 6.0;
constexpr double creationTimeout = 20.0;
constexpr double creationInterval = 0.25;
constexpr double restorePause = 0.3;

struct Setting {
    std::string picker;
    std::vector<std::string> labels;
};

// "settings" as a list of objects; anything else is no settings. Entries without a picker
// are skipped.
std::vector<Setting> settingsOf(const Arguments& args) {
    const auto found = args.json().find("settings");
    if (found == args.json().end() || !found->is_array()) {
        return {};
    }
    std::vector<Setting> settings;
    for (const auto& entry : *found) {
        if (!entry.is_object()) {
            return {};
        }
        const Arguments setting(entry);
        if (const auto picker = setting.string("picker")) {
            settings.push_back({*picker, setting.strings("labels")});
        }
    }
    return settings;
}

// The composer's text, the empty text when it has none.
std::string composerText(const AxElement& input) { return AX::value(input).value_or(std::string()); }

} // namespace

bool ClaudeDesktop::typeMessage(const AxElement& input, const std::string& text) {
    AX::focus(input);
    AX::setValue(input, text);
    const std::string wanted = normalizedText(text);
    const double end =
        clock().now() + typingTimeout + typingTimePerCharacter * static_cast<double>(characterCount(text));
    std::string last = composerText(input);
    double lastChange = clock().now();
    while (true) {
        if (normalizedText(last) == wanted) {
            return true;
        }
        if (clock().now() - lastChange >= typingQuiet || clock().now() >= end) {
            return false;
        }
        clock().sleep(AX::defaultWaitInterval);
        std::string now = composerText(input);
        if (now != last) {
            last = std::move(now);
            lastChange = clock().now();
        }
    }
}

void ClaudeDesktop::settle(const AxElement& input, std::size_t characters) {
    const double quiet = settleQuiet + settleQuietPerCharacter * static_cast<double>(characters);
    std::string last = composerText(input);
    double lastChange = clock().now();
    const double end = clock().now() + settleTimeout;
    while (clock().now() - lastChange < quiet && clock().now() < end) {
        clock().sleep(AX::defaultWaitInterval);
        std::string now = composerText(input);
        if (now != last) {
            last = std::move(now);
            lastChange = clock().now();
        }
    }
}

void ClaudeDesktop::clearComposer(const AxElement& input, std::size_t characters) {
    for (int attempt = 0; attempt < clearAttempts; ++attempt) {
        settle(input, characters);
        if (isBlank(AX::value(input))) {
            return;
        }
        AX::setValue(input, std::string());
        if (AX::wait(clock(), clearTimeout, [&] { return isBlank(AX::value(input)); })) {
            return;
        }
    }
}

nlohmann::json ClaudeDesktop::submit(const Arguments& args) {
    // Line breaks of every platform reach the composer as line feeds.
    const std::string text = typedText::withLineFeeds(args.requiredString("text"));
    // A text the composer would count as empty sends nothing: it is as good as missing.
    if (isBlank(text)) {
        throw DriverError::missing("text");
    }
    if (const auto control = typedText::firstControlCharacter(text, true)) {
        throw DriverError::controlCharacterInMessage(*control);
    }
    const auto targetObject = args.object("target");
    if (!targetObject) {
        throw DriverError::missingTarget();
    }
    const Arguments target(*targetObject);

    const Session attached = session(true);
    const ShownPage previous = shown(attached.window);

    ShownPage guard;
    if (const auto title = target.string("session")) {
        open(attached, *title, target.string("project"));
        guard = shown(attached.window);
    } else if (const auto folder = target.string("newSessionIn")) {
        openNewSession(attached, *folder);
        guard = shown(attached.window);
        if (guard.folder != folder) {
            throw DriverError::folderMismatch(guard.folder, *folder);
        }
    } else {
        throw DriverError::unknownTarget();
    }

    const AxElement input = composer(attached.window);
    if (!input) {
        throw DriverError::labelMissing(DriverError::composerDescription());
    }
    if (!isBlank(AX::value(input))) {
        throw DriverError::composerBusy();
    }

    for (const Setting& setting : settingsOf(args)) {
        choose(attached, setting.picker, setting.labels);
    }

    // Typing that loses the keyboard focus to another app throws the focus error
    // (DriverError::focusLostWhileTyping) out of typeMessage: it is not typed again, the focus
    // is not taken back, and the composer keeps what was typed (no key may land after it was
    // emptied, and none may go to the other app). Any other failure is retried once.
    if (!typeMessage(input, text)) {
        // Typed again only once nothing more arrives, over whatever the composer shows then.
        settle(input, characterCount(text));
        m_platform.locator->activate(attached.app);
        clock().sleep(activationPause);
        if (!typeMessage(input, text)) {
            clearComposer(input, characterCount(text));
            throw DriverError::composeFailed();
        }
    }

    if (shown(attached.window) != guard) {
        throw DriverError::guardChanged();
    }

    const AxElement sendButton = button(mainPane(attached.window), Labels::send);
    if (!sendButton || !AX::enabled(sendButton)) {
        clearComposer(input, characterCount(text));
        throw DriverError::labelMissing(DriverError::sendButtonDescription());
    }
    AX::press(sendButton);
    if (!AX::wait(clock(), sendTimeout, [&] { return isBlank(AX::value(input)); })) {
        throw DriverError::sendUnconfirmed();
    }

    nlohmann::json result{{"sent", true}, {"previous", previous.json()}};
    if (guard.kind == ShownPage::Kind::newSession) {
        ShownPage created;
        AX::wait(clock(), creationTimeout, creationInterval, [&] {
            created = shown(attached.window);
            return created.kind == ShownPage::Kind::session;
        });
        result["created"] = created.json();
    }
    if (args.boolValue("restore")) {
        clock().sleep(restorePause);
        result["restored"] = restore(attached, previous);
    }
    return result;
}

} // namespace veltrune::driver
