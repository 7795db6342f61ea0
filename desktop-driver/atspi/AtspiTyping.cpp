#include "desktop-driver/atspi/AtspiTyping.h"

#include <atspi/atspi.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>
#include <thread>

namespace veltrune::driver {

namespace {

constexpr glong returnKey = 0xff0d;
constexpr glong backSpaceKey = 0xff08;
constexpr glong shiftMask = 1; // X11 ShiftMask

bool send(glong value, const gchar* text, AtspiKeySynthType kind) {
    GError* error = nullptr;
    const gboolean sent = atspi_generate_keyboard_event(value, text, kind, &error);
    if (error != nullptr) {
        g_clear_error(&error);
        return false;
    }
    return sent != FALSE;
}

bool newLine() {
    bool sent = send(shiftMask, nullptr, ATSPI_KEY_LOCKMODIFIERS);
    sent = send(returnKey, nullptr, ATSPI_KEY_SYM) && sent;
    // Always release Shift, even after a failure.
    return send(shiftMask, nullptr, ATSPI_KEY_UNLOCKMODIFIERS) && sent;
}

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
std::size_t sequenceLength(unsigned char lead) {
    if (lead >= 0xF0) {
        return 4;
    }
    if (lead >= 0xE0) {
        return 3;
    }
    if (lead >= 0xC0) {
        return 2;
    }
    return 1;
}

// Characters of `text` (code points), counting a stray byte as one.
std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

using Clock = std::chrono::steady_clock;

// Reads the field until it holds `wanted`, or until it holds anything but `unchanged`, or
// until `limit`; the text last read.
std::optional<std::string> watch(const AtspiTyping::FieldText& field, const std::string& wanted,
                                 const std::string& unchanged, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    std::optional<std::string> shown = field();
    while (shown != wanted && shown == unchanged && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        shown = field();
    }
    return shown;
}

// Reads the field until it holds `wanted`; false when it does not by `limit`.
bool waitFor(const AtspiTyping::FieldText& field, const std::string& wanted, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (field() != wanted) {
        if (Clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    return true;
}

// Types one character that needs the registry's spare key, after `before`, until the field
// shows it. The app may read the spare key with the map it had before: the character then
// comes out as the one typed before it, or not at all. Whatever came instead is taken back
// and the character typed again, a little later each time.
// `unchanged` is what the field shows until a key arrives: `before`, or for the first key
// the text it held, all selected.
bool place(const std::string& before, std::string unchanged, const std::string& character,
           const AtspiTyping::FieldText& field) {
    const std::string wanted = before + character;
    for (int attempt = 0; attempt < 6; ++attempt) {
        if (!send(0, character.c_str(), ATSPI_KEY_STRING)) {
            return false;
        }
        const std::optional<std::string> shown =
            watch(field, wanted, unchanged, std::chrono::milliseconds(250) * (1 << std::min(attempt, 3)));
        if (shown == wanted) {
            return true;
        }
        if (shown == unchanged) {
            continue;  // nothing came: the app dropped the key
        }
        if (!shown || shown->size() < before.size() || shown->compare(0, before.size(), before) != 0) {
            return false;  // the field changed some other way
        }
        unchanged = before;
        for (std::size_t extra = characterCount(std::string_view(*shown).substr(before.size())); extra > 0; --extra) {
            if (!send(backSpaceKey, nullptr, ATSPI_KEY_SYM)) {
                return false;
            }
        }
        if (!waitFor(field, before, std::chrono::seconds(2))) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40) * (attempt + 1));
    }
    return false;
}

} // namespace

bool AtspiTyping::type(const std::string& text, const FieldText& field) {
    if (text.empty()) {
        return send(backSpaceKey, nullptr, ATSPI_KEY_SYM);
    }
    std::string typed;  // what the field holds once everything sent so far has arrived
    std::string run;    // ASCII characters not sent yet
    const auto flush = [&] {
        if (run.empty()) {
            return true;
        }
        const bool sent = send(0, run.c_str(), ATSPI_KEY_STRING);
        typed += run;
        run.clear();
        return sent;
    };
    for (std::size_t index = 0; index < text.size();) {
        const auto lead = static_cast<unsigned char>(text[index]);
        if (lead == '\r' || lead == '\n') {
            // "\r\n" counts as one line break.
            index += lead == '\r' && index + 1 < text.size() && text[index + 1] == '\n' ? 2 : 1;
            if (!flush() || !newLine()) {
                return false;
            }
            typed += '\n';
            continue;
        }
        if (lead < 0x80) {
            run += static_cast<char>(lead);
            ++index;
            continue;
        }
        const std::string character = text.substr(index, std::min(sequenceLength(lead), text.size() - index));
        index += character.size();
        // Everything before it must have arrived, so that what the field shows next tells
        // which character the app took.
        if (!flush()) {
            return false;
        }
        std::string unchanged = typed;
        if (typed.empty()) {
            // The first key replaces the selected text of the field.
            unchanged = field().value_or(std::string());
        } else if (!waitFor(field, typed, std::chrono::seconds(2))) {
            return false;
        }
        if (!place(typed, unchanged, character, field)) {
            return false;
        }
        typed += character;
    }
    return flush();
}

} // namespace veltrune::driver
