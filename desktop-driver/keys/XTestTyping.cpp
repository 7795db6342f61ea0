/*
 * Types a UTF-8 text into a field through a TypingKeyboard and confirms it by reading the field
 * back. The text becomes one keysym per code point, keyBatches plans which of them need spare
 * keycodes, and each batch binds its spares before its keys go out. Keys are sent in flushes,
 * paced against what the field shows, and the spare mappings are restored on every return once the
 * batches are planned.
 */
#include "desktop-driver/keys/XTestTyping.h"

#include "desktop-driver/keys/FieldReadBack.h"

#include <map>
#include <vector>

namespace veltrune::driver {

namespace {

// Keysyms of the three keys type() needs in the map; Return also stands for every line break in
// the text.
constexpr std::uint32_t returnKeysym = 0xff0d;
constexpr std::uint32_t backSpaceKeysym = 0xff08;
constexpr std::uint32_t spaceKeysym = 0x20;

// Gives the spare keycodes their own mapping back however typing ends.
class RestoreAtEnd {
public:
    explicit RestoreAtEnd(TypingKeyboard& keyboard) : m_keyboard(keyboard) {}
    // Runs on every return after the keys are set up, successful or not; the result of restore()
    // is ignored.
    ~RestoreAtEnd() { m_keyboard.restore(); }
    RestoreAtEnd(const RestoreAtEnd&) = delete;
    RestoreAtEnd& operator=(const RestoreAtEnd&) = delete;

private:
    TypingKeyboard& m_keyboard;
};

} // namespace

std::optional<bool> XTestTyping::type(const std::string& text, const AtspiTyping::Field& field,
                                      TypingKeyboard& keyboard, const Pace& pace) {
    if (!AtspiTyping::typeable(text)) {
        return false;
    }
    const std::optional<TypingKeyboard::Stroke> backSpace = keyboard.stroke(backSpaceKeysym);
    const std::optional<TypingKeyboard::Stroke> space = keyboard.stroke(spaceKeysym);
    std::optional<TypingKeyboard::Stroke> newLine = keyboard.stroke(returnKeysym);
    // If any of the three is missing, nothing is typed and the answer is absent, not false.
    if (!backSpace || !space || !newLine) {
        return std::nullopt;
    }
    // This copy of the Return stroke always goes out with Shift.
    newLine->shift = true;
    if (text.empty()) {
        // Empty text: one BackSpace removes the selected content, with no read-back of the field.
        return keyboard.press(*backSpace) && keyboard.flush();
    }
    const std::optional<std::u32string> points = keyBatches::codePoints(text);
    if (!points) {
        return false;
    }
    std::vector<std::uint32_t> keysyms;
    std::vector<std::size_t> starts;  // where each character begins in `text`
    keysyms.reserve(points->size());
    // Records the byte offset of every byte that is not a UTF-8 continuation byte (10xxxxxx), one
    // per character; the final text.size() lets starts[i + 1] - starts[i] give character i's byte
    // length. For "aé" (61 C3 A9) starts is {0, 1, 3}.
    for (std::size_t index = 0; index < text.size(); ++index) {
        if ((static_cast<unsigned char>(text[index]) & 0xC0) != 0x80) {
            starts.push_back(index);
        }
    }
    starts.push_back(text.size());
    for (const char32_t point : *points) {
        keysyms.push_back(point == U'\n' ? returnKeysym : keyBatches::keysymOf(point));
    }
    const auto inMap = [&keyboard](std::uint32_t keysym) { return keyboard.stroke(keysym).has_value(); };
    // Absent when a character needs a spare keycode the keyboard cannot supply.
    const auto batches = keyBatches::plan(keysyms, inMap, keyboard.spareKeycodes());
    if (!batches) {
        return std::nullopt;
    }

    const RestoreAtEnd restoreAtEnd(keyboard);
    // The marker key and BackSpace, for a field that shows more than was typed.
    const AtspiTyping::Keys keys{
        [&](const std::string& key) { return key == " " && keyboard.press(*space) && keyboard.flush(); },
        [&] { return keyboard.press(*backSpace) && keyboard.flush(); },
        [&] { return keyboard.press(*newLine) && keyboard.flush(); },
    };
    std::map<std::uint32_t, std::uint8_t> spareOf;  // the spare keycode bound to a keysym
    std::map<std::uint8_t, std::uint32_t> boundTo;  // and the other way round
    std::string typed;  // what the field holds once every key sent has arrived
    long typedLength = 0;
    // What the field shows before the first key replaces it, all selected.
    fieldReadBack::Typing typing{typed, fieldReadBack::shownText(field).value_or(std::string())};
    std::size_t queued = 0;
    for (const keyBatches::Batch& batch : *batches) {
        if (!batch.bindings.empty()) {
            // Every key sent on these keycodes must have been handled before they change.
            if (typedLength > 0 &&
                (!keyboard.flush() ||
                 !fieldReadBack::arrived(field, typed, typedLength, keys, pace.stall, typing.before))) {
                return false;
            }
            // queued restarts at zero because the flush just sent everything; caughtUp(false)
            // waits for the app's ping before bind, caughtUp(true) for every window of the process
            // after it.
            queued = 0;
            if (!keyboard.caughtUp(false) || !keyboard.bind(batch.bindings) || !keyboard.caughtUp(true)) {
                return false;
            }
            for (const keyBatches::Binding& binding : batch.bindings) {
                // A keycode bound again drops its previous keysym from spareOf, so no lookup finds
                // a keycode that now types another character.
                if (const auto old = boundTo.find(binding.keycode); old != boundTo.end()) {
                    spareOf.erase(old->second);
                }
                boundTo[binding.keycode] = binding.keysym;
                spareOf[binding.keysym] = binding.keycode;
            }
        }
        for (std::size_t index = batch.begin; index < batch.end; ++index) {
            if (queued >= pace.flushEvery) {
                // With the defaults, at 1000 keys typed the wait is for the field to show at least
                // 0 characters; at 1100, at least 100.
                if (!keyboard.flush() || !fieldReadBack::caughtUp(field, typedLength - pace.maxAhead, typing, pace.stall)) {
                    return false;
                }
                queued = 0;
            }
            const std::uint32_t keysym = keysyms[index];
            std::optional<TypingKeyboard::Stroke> stroke = keysym == returnKeysym ? newLine : keyboard.stroke(keysym);
            if (!stroke) {
                const auto spare = spareOf.find(keysym);
                if (spare == spareOf.end()) {
                    return false;
                }
                stroke = TypingKeyboard::Stroke{spare->second, false};
            }
            if (!keyboard.press(*stroke)) {
                return false;
            }
            ++queued;
            typed.append(text, starts[index], starts[index + 1] - starts[index]);
            ++typedLength;
        }
    }
    if (!keyboard.flush()) {
        return false;
    }
    // Done only once every key sent has arrived.
    return fieldReadBack::arrived(field, typed, typedLength, keys, pace.stall, typing.before);
}

} // namespace veltrune::driver
