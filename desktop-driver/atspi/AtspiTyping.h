#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace veltrune::driver {

// Text typed through the accessibility registry's keyboard events into whatever has the
// keyboard focus: characters as key strings, a line break as Shift+Return (a new line in a
// message composer rather than a send), the empty text as BackSpace (deleting a selection).
// Each key goes out only while the target app has the focus; typing stops when it loses it.
//
// An app takes typed keys far slower than the registry sends them, so a long run goes out a
// piece at a time, each once the field shows all but `maxAhead` of the characters sent: the
// keys on their way stay few, and typing ends only once the field shows every key sent. It fails when the
// field stops changing for `stallLimit` while keys are still owed.
//
// A character the keyboard map lacks (anything beyond ASCII) is typed by the registry on a
// spare key that it maps to that character first. The app looks the key up with the map it
// has when it handles the event, which may still be an older one: the character then comes
// out as the one typed before it on that key, or not at all (sent as one string, every such
// character came out as the last). So each such character goes alone once everything before
// it shows in the field, and is read back: what came instead is deleted and the character
// typed again, a little later each time. A key taken for lost may only be late (Chromium
// sometimes takes no key for a while): should it arrive after all, what the field shows
// beyond the text typed is deleted.
//
// A control character has no key that types it: a tab would move the focus out of the field
// and Escape would cancel it. A text holding one (other than a line feed) is not typed at all.
class AtspiTyping final {
public:
    AtspiTyping() = delete;

    // The field being typed into now: its text, and its length in characters (cheaper to
    // read while waiting); absent when it cannot be read.
    struct Field {
        std::function<std::optional<std::string>()> text;
        std::function<std::optional<long>()> length;
    };

    // The keys typed into the field: a key string, BackSpace, a line break; each whether it
    // was handed on.
    struct Keys {
        std::function<bool(const std::string&)> text;
        std::function<bool()> backSpace;
        std::function<bool()> newLine;
    };
    // Keys through the accessibility registry, each sent only while the keyboard focus rests in
    // a window of the process `pid` (they go to whatever has it) and no other program holds
    // the keyboard (it would get them); when the focus is elsewhere, nothing more is sent and
    // DriverError::focusLostWhileTyping() is thrown, when the keyboard stays held a moment,
    // DriverError::keyboardHeld().
    static Keys registryKeys(std::int32_t pid);

    // ASCII characters sent in one key string, and most characters sent ahead of what the
    // field shows.
    static constexpr std::size_t runPiece = 200;
    static constexpr long maxAhead = 400;
    // Chromium tells of typed text only in batches while keys pour in, often not before the
    // keys on their way have all been handled (seconds for `maxAhead` of them), and with a
    // long text in the field it sometimes takes no key at all for over ten seconds and then
    // all of them: only a field that shows no change for this long has stopped taking keys.
    static constexpr std::chrono::milliseconds stallLimit{30000};

    // Whether the text can be typed: it holds no control character but line feeds, C1
    // controls (U+0080 to U+009F) included.
    static bool typeable(const std::string& text);
    // Whether every event was handed to the registry and the field showed the whole text in
    // the end. The field must be empty, or all its text selected.
    static bool type(const std::string& text, const Field& field, std::int32_t pid) {
        return type(text, field, registryKeys(pid));
    }
    static bool type(const std::string& text, const Field& field, const Keys& keys);
};

} // namespace veltrune::driver
