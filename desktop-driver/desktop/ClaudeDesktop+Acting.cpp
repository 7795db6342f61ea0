// Stopping a response, answering a request, renaming and archiving a session. Each attaches
// without starting the app and confirms its effect by watching the app; stop, answer and
// rename open the session first and go back to the user's page afterwards.
#include "desktop-driver/desktop/ClaudeDesktop.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/desktop/Labels.h"
#include "desktop-driver/desktop/TypedText.h"
#include "desktop-driver/protocol/DriverError.h"

#include <exception>

namespace veltrune::driver {

namespace {

// Timeouts and pauses in seconds, read on the driver's wait clock.
constexpr double stopTimeout = 6.0;
constexpr double cardTimeout = 3.0;
constexpr double answerTimeout = 6.0;
constexpr double choicePause = 0.15;
constexpr double titleFieldTimeout = 2.0;
constexpr double titleTypingTimeout = 1.5;
constexpr double renameTimeout = 4.0;
constexpr double menuTimeout = 2.0;
constexpr double archivePause = 0.5;
constexpr double archiveTimeout = 4.0;
// No card offers more choices than this; a longer list would only hold the accessibility
// queue while its labels are pressed one by one.
constexpr std::size_t maxAnswerLabels = 64;

// A text entry other than the prompt field, such as a card's free-text field or the title editor;
// a null element never matches.
bool isOtherTextEntry(const AxElement& element) {
    return element && Labels::contains(Labels::textEntryRoles, AX::role(element)) && AX::desc(element) != Labels::prompt;
}

} // namespace

// Opens the session, presses the stop control in its main pane and counts the response as stopped
// once that control has disappeared within six seconds.
nlohmann::json ClaudeDesktop::stop(const Arguments& args) {
    const std::string title = args.requiredString("title");
    const auto project = args.string("project");
    const Session attached = session(false);
    const ShownPage previous = shown(attached.window);
    open(attached, title, project);

    // Searched again on every test, since the app removes the control rather than changing it.
    const auto stopControl = [&] { return button(mainPane(attached.window), Labels::stop); };
    const AxElement control = stopControl();
    // No stop control on the opened session means it is not producing a response.
    if (!control) {
        throw DriverError::notRunning(title);
    }
    AX::press(control);
    // The press result is ignored; only the control's disappearance confirms the stop.
    const bool stopped = AX::wait(clock(), stopTimeout, [&] { return stopControl() == nullptr; });
    // Restored before the outcome is checked, so the user's page comes back whether or not the
    // stop was confirmed.
    const bool restored = restore(attached, previous);
    if (!stopped) {
        throw DriverError::stopUnconfirmed();
    }
    return {{"stopped", true}, {"restored", restored}};
}

// Waits for the session's interaction card, checks its kind against the caller's, then presses one
// permission button or presses each choice, fills free text and submits, and confirms by watching
// the card go.
nlohmann::json ClaudeDesktop::answer(const Arguments& args) {
    const std::string title = args.requiredString("title");
    const auto project = args.string("project");
    const auto kind = args.string("kind");
    const std::vector<std::string> labels = args.strings("labels");
    // Checked before attaching, so a too long list touches nothing in the app.
    if (labels.size() > maxAnswerLabels) {
        throw DriverError::tooManyLabels();
    }
    const auto text = args.string("text");

    const Session attached = session(false);
    const ShownPage previous = shown(attached.window);
    open(attached, title, project);
    // Every failure after the session is opened goes through here, so the user's page is restored
    // before the error leaves.
    const auto fail = [&](const DriverError& error) {
        restore(attached, previous);
        throw error;
    };

    std::optional<Card> card;
    // The card is reassigned on each test; after the wait it holds the last card seen, or none.
    AX::wait(clock(), cardTimeout, [&] {
        card = interactionCard(attached.window);
        return card.has_value();
    });
    if (!card) {
        fail(DriverError::interactionGone());
    }
    if (kind && *kind != card->kind) {
        fail(DriverError::interactionChanged());
    }

    // A permission card takes only the first label, and the button must be enabled; with no labels
    // nothing is searched and the request fails as a missing button.
    if (card->kind == "permission") {
        const std::string label = labels.empty() ? std::string() : labels.front();
        const AxElement choice = labels.empty() ? nullptr : AX::first(card->element, [&label](const AxElement& element) {
            return AX::role(element) == "AXButton" && AX::label(element) == label && AX::enabled(element);
        });
        if (!choice) {
            fail(DriverError::requestButtonMissing(label));
        }
        AX::press(choice);
    } else {
        // Labels are pressed in the given order, each searched afresh inside the card, with a
        // short pause so the app can update the card; a missing label fails after the earlier
        // presses have taken effect.
        for (const std::string& label : labels) {
            const AxElement choice = AX::first(card->element, [&label](const AxElement& element) {
                return Labels::contains(Labels::choiceRoles, AX::role(element)) && AX::label(element) == label;
            });
            if (!choice) {
                fail(DriverError::questionOptionMissing(label));
            }
            AX::press(choice);
            clock().sleep(choicePause);
        }
        // The text goes to the card's own entry, not the prompt field: focused first, then set.
        if (text) {
            const AxElement field = AX::first(card->element, isOtherTextEntry);
            if (!field) {
                fail(DriverError::freeTextFieldMissing());
            }
            AX::focus(field);
            AX::setValue(field, *text);
        }
        // Submit is pressed only when an enabled submit button exists; otherwise the choices alone
        // must complete the answer.
        if (const AxElement submitButton = AX::first(card->element, [](const AxElement& element) {
                return AX::role(element) == "AXButton" && AX::enabled(element) &&
                       Labels::contains(Labels::questionSubmit, AX::label(element));
            })) {
            AX::press(submitButton);
        }
    }

    const bool answered = AX::wait(clock(), answerTimeout, [&] {
        const auto now = interactionCard(attached.window);
        // Answered when no card is shown, or when the shown card is another one: contains does not
        // tie it to the old card's element and its text differs, so a redrawn copy of the same
        // card does not count.
        return !now || (!contains(now->element, card->element) && now->text != card->text);
    });
    const bool restored = restore(attached, previous);
    if (!answered) {
        throw DriverError::answerUnconfirmed();
    }
    return {{"answered", true}, {"restored", restored}};
}

// Opens the session, presses its rename control, puts the new title into the focused title field,
// and commits with Return only once the field holds exactly that title.
nlohmann::json ClaudeDesktop::rename(const Arguments& args) {
    const std::string title = args.requiredString("title");
    const std::string newTitle = args.requiredString("newTitle");
    const auto project = args.string("project");
    // A title is one line: a line break would be typed as Return and commit the part before it.
    if (const auto control = typedText::firstControlCharacter(newTitle, false)) {
        if (*control == '\n' || *control == '\r') {
            throw DriverError::lineBreakInTitle();
        }
        throw DriverError::controlCharacterInTitle(*control);
    }

    const Session attached = session(false);
    const ShownPage previous = shown(attached.window);
    open(attached, title, project);

    // The rename control is found by its description: the current title followed by the rename
    // suffix.
    const std::string controlDescription = title + std::string(Labels::renameSuffix);
    const AxElement control = AX::first(mainPane(attached.window), [&](const AxElement& element) {
        return AX::role(element) == "AXButton" && AX::desc(element) == controlDescription;
    });
    if (!control) {
        restore(attached, previous);
        throw DriverError::labelMissing(DriverError::renameControlDescription(title));
    }
    AX::press(control);

    AxElement field;
    // The press should move the keyboard focus into the title field, so the field is read from the
    // app's focused element and kept only when it is a text entry other than the prompt.
    const bool editing = AX::wait(clock(), titleFieldTimeout, [&] {
        const auto focused = AX::attribute(attached.root, "AXFocusedUIElement");
        const AxElement* element = focused ? std::get_if<AxElement>(&*focused) : nullptr;
        field = element != nullptr && isOtherTextEntry(*element) ? *element : nullptr;
        return field != nullptr;
    });
    if (!editing) {
        const DriverError missing = DriverError::labelMissing(DriverError::titleFieldDescription());
        // Escape backs out of whatever the press opened before the user's page is restored.
        sendKey(attached, AX::escape, missing);
        restore(attached, previous);
        throw missing;
    }
    // Return commits whatever the field holds: only the title asked for, exactly, is
    // committed. Anything else is cancelled.
    const auto titleShown = [&] { return shown(attached.window).title == newTitle; };
    // Setting the value does not commit; the field must report exactly the new title before Return
    // is sent.
    AX::setValue(field, newTitle);
    if (!AX::wait(clock(), titleTypingTimeout, [&] { return AX::value(field) == newTitle; })) {
        sendKey(attached, AX::escape, DriverError::titleNotAccepted());
        // The answer tells what happened: a field that committed the title on its own renamed
        // the session all the same.
        const bool renamedAnyway = AX::wait(clock(), titleTypingTimeout, titleShown);
        // If the user's page was this session and it now shows the new title, the page to restore
        // is named by the new title, e.g. "Draft" renamed to "Plan" is restored as "Plan".
        ShownPage back = previous;
        if (renamedAnyway && back.title == title) {
            back.title = newTitle;
        }
        const bool restored = restore(attached, back);
        if (!renamedAnyway) {
            throw DriverError::titleNotAccepted();
        }
        return {{"renamed", true}, {"restored", restored}};
    }
    // Return commits the field; the rename is confirmed only when the page shows the new title.
    sendKey(attached, AX::returnKey, DriverError::titleNotAccepted());
    const bool renamed = AX::wait(clock(), renameTimeout, titleShown);

    // A user who had this session open gets it back under its new name.
    ShownPage back = previous;
    // Only a remembered page that was this session takes the new title; any other page is restored
    // as it was.
    if (back.title == title) {
        back.title = newTitle;
    }
    const bool restored = restore(attached, back);
    if (!renamed) {
        throw DriverError::renameUnconfirmed();
    }
    return {{"renamed", true}, {"restored", restored}};
}

// Works from the session's row in the list without opening it: presses its more-options control,
// picks the archive entry from the menu, and confirms by the row leaving the list.
nlohmann::json ClaudeDesktop::archive(const Arguments& args) {
    const std::string title = args.requiredString("title");
    const auto project = args.string("project");

    const Session attached = session(false);
    const auto row = uniqueRow(attached.window, title, project);
    if (!row) {
        throw DriverError::sessionNotListedAnyMore(title);
    }
    // The press result is not checked; the menu wait below tells whether it worked.
    AX::press(row->moreOptions);

    AxElement entry;
    const bool offered = AX::wait(clock(), menuTimeout, [&] {
        // Searched from the app root, since the menu may lie outside the window; inMenu keeps
        // plain buttons with the same label out.
        entry = AX::first(attached.root, [](const AxElement& element) {
            return Labels::contains(Labels::archiveEntryRoles, AX::role(element)) &&
                   Labels::contains(Labels::archive, AX::label(element)) && inMenu(element);
        });
        return entry != nullptr;
    });
    if (!offered) {
        const DriverError missing = DriverError::labelMissing(DriverError::archiveItemDescription());
        sendKey(attached, AX::escape, missing);
        throw missing;
    }
    AX::press(entry);
    // The pause lets a confirmation dialog appear before the search below looks for one.
    clock().sleep(archivePause);

    // The driver never confirms an archive the app asks about: the user decides in the app.
    const AxElement dialog = AX::first(attached.root, [](const AxElement& element) {
        const std::string subrole = AX::subrole(element);
        if (subrole != "AXApplicationDialog" && subrole != "AXDialog" && AX::role(element) != "AXSheet") {
            return false;
        }
        return AX::first(element, [](const AxElement& inner) {
                   return AX::role(inner) == "AXButton" &&
                          Labels::contains(Labels::archiveConfirmations, AX::label(inner));
               }) != nullptr;
    });
    if (dialog) {
        sendKey(attached, AX::escape, DriverError::confirmationRequired(title));
        throw DriverError::confirmationRequired(title);
    }

    const bool gone = AX::wait(clock(), archiveTimeout, [&] {
        // A row lookup that throws while the list changes counts as the row being gone.
        try {
            return !uniqueRow(attached.window, title, project).has_value();
        } catch (const std::exception&) {
            return true;
        }
    });
    if (!gone) {
        throw DriverError::archiveUnconfirmed();
    }
    return {{"archived", true}};
}

} // namespace veltrune::driver
