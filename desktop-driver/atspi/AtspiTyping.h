#pragma once

#include <functional>
#include <optional>
#include <string>

namespace veltrune::driver {

// Text typed through the accessibility registry's keyboard events into whatever has the
// keyboard focus: runs of characters as key strings, a line break as Shift+Return (a new line
// in a message composer rather than a send), the empty text as BackSpace (deleting a
// selection). Call only while the target app has the focus.
//
// A character the keyboard map lacks (anything beyond ASCII) is typed by the registry on a
// spare key that it maps to that character first. The app looks the key up with the map it
// has when it handles the event, which may still be an older one: the character then comes
// out as the one typed before it on that key, or not at all (sent as one string, every such
// character came out as the last). So each such character goes alone once everything before
// it shows in the field, and is read back: what came instead is deleted and the character
// typed again, a little later each time.
class AtspiTyping final {
public:
    AtspiTyping() = delete;

    // The text of the field being typed into now; absent when it cannot be read.
    using FieldText = std::function<std::optional<std::string>()>;

    // Whether every event was handed to the registry and every character beyond ASCII
    // showed in the field in turn. The field must be empty, or all its text selected.
    static bool type(const std::string& text, const FieldText& field);
};

} // namespace veltrune::driver
