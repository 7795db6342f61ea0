#pragma once

#include "desktop-driver/atspi/AtspiTyping.h"
#include "desktop-driver/keys/TypingKeyboard.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace veltrune::driver {

// Text typed as X Test key events into whatever has the keyboard focus, at the pace the app
// takes them: ASCII on the keys of the keyboard map (Shift where a character needs it), a line
// break as Shift+Return (a new line in a message composer rather than a send), the empty text
// as BackSpace (deleting a selection). Call only while the target app has the focus.
//
// A character the map lacks goes on a spare keycode bound to it, a batch of them at a time
// (see keyBatches). The app looks a key up with the map it holds when it handles the event:
// a keycode bound anew before the app handled the keys sent on it types the new character, and
// the app holds more than one copy of the map (one per connection to the display). So before
// a batch is bound, the field must show everything typed and the app must have answered a
// ping (it has handled every earlier key); after it, every window of the app's process must
// have answered one (every connection has seen the new map), and only then the batch's keys
// go out. The spare keycodes get their own mapping back when typing ends, however it ends.
//
// Keys go out in flushes of `flushEvery`, and never more than `maxAhead` characters ahead
// of what the field shows: an app sent many thousand keys at once may give up. Typing ends only
// once the field shows every key; it fails when the field stops changing for `stall` while keys
// are still owed.
class XTestTyping final {
public:
    XTestTyping() = delete;

    struct Pace {
        std::size_t flushEvery = 100;
        long maxAhead = 1000;
        std::chrono::steady_clock::duration stall = AtspiTyping::stallLimit;
    };

    // Whether every key went out and the field showed the whole text in the end; absent
    // when nothing was typed because a character needs a spare keycode and the map has none,
    // or a key the text needs is not in the map. The field must be empty, or all its text
    // selected. A text that AtspiTyping::typeable refuses is not typed (false).
    static std::optional<bool> type(const std::string& text, const AtspiTyping::Field& field,
                                    TypingKeyboard& keyboard, const Pace& pace);
    static std::optional<bool> type(const std::string& text, const AtspiTyping::Field& field,
                                    TypingKeyboard& keyboard) {
        return type(text, field, keyboard, Pace{});
    }
};

} // namespace veltrune::driver
