#include "desktop-driver/atspi/AtspiTyping.h"

#include "desktop-driver/atspi/X11AppWindows.h"
#include "desktop-driver/keys/FieldReadBack.h"
#include "desktop-driver/protocol/DriverError.h"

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

bool registryNewLine() {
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

using Clock = std::chrono::steady_clock;
using fieldReadBack::characterCount;
using fieldReadBack::shownText;
constexpr auto stall = AtspiTyping::stallLimit;

bool arrived(const AtspiTyping::Field& field, const std::string& wanted, long wantedLength,
             const AtspiTyping::Keys& keys, std::string_view before = {}) {
    return fieldReadBack::arrived(field, wanted, wantedLength, keys, stall, before);
}

bool confirmed(const AtspiTyping::Field& field, const std::string& wanted, const AtspiTyping::Keys& keys) {
    return fieldReadBack::confirmed(field, wanted, keys, stall);
}

bool caughtUp(const AtspiTyping::Field& field, long atLeast, fieldReadBack::Typing& typing) {
    return fieldReadBack::caughtUp(field, atLeast, typing, stall);
}

// Sends a key only once the key guard found the keyboard focus in a window of the process
// `pid` and the keyboard held by no other program: the registry's keys go to whatever has the
// focus, or to the program that holds the keyboard. When they would not reach the app,
// nothing more is typed.
template <typename Send>
bool whileFocused(std::int32_t pid, Send send) {
    switch (X11AppWindows::gate(pid).value_or(KeyGate::elsewhere)) {
    case KeyGate::open:
        return send();
    case KeyGate::held:
        throw DriverError::keyboardHeld(DriverError::composeFailed());
    case KeyGate::elsewhere:
        break;
    }
    throw DriverError::focusLostWhileTyping();
}

// Reads the field until it holds `wanted`, or until it holds anything but `unchanged`, or
// until `limit`; the text last read.
std::optional<std::string> watch(const AtspiTyping::Field& field, const std::string& wanted,
                                 const std::string& unchanged, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    std::optional<std::string> shown = shownText(field);
    while (shown != wanted && shown == unchanged && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        shown = shownText(field);
    }
    return shown;
}

// Types one character that needs the registry's spare key, after `before`, until the field
// shows it. The app may read the spare key with the map it had before: the character then
// comes out as the one typed before it, or not at all. Whatever came instead is taken back
// and the character typed again, a little later each time. A key that showed nothing for a
// while is sent again, and the first may still come late: `lateCopy` tells so when the field
// shows the character. Keys arrive in order, so the next key to show settles it.
// `unchanged` is what the field shows until a key arrives: `before`, or for the first key
// the text it held, all selected.
bool place(const std::string& before, std::string unchanged, const std::string& character,
           const AtspiTyping::Field& field, const AtspiTyping::Keys& keys, bool& lateCopy) {
    const std::string wanted = before + character;
    bool mayBeLate = lateCopy;  // a key sent before may still arrive
    lateCopy = false;
    for (int attempt = 0; attempt < 8; ++attempt) {
        if (!keys.text(character)) {
            return false;
        }
        const std::optional<std::string> shown =
            watch(field, wanted, unchanged, std::chrono::milliseconds(120) * (1 << std::min(attempt, 4)));
        if (shown == unchanged) {
            mayBeLate = true;
            continue;  // nothing came: the app dropped the key, or takes it late
        }
        if (shown == wanted) {
            lateCopy = attempt > 0 && mayBeLate;
            return true;
        }
        if (!shown || shown->size() < before.size() || shown->compare(0, before.size(), before) != 0) {
            return false;  // the field changed some other way
        }
        if (shown->starts_with(wanted)) {
            // The character, and after it a copy that came late.
            return confirmed(field, wanted, keys);
        }
        // Another character came instead: everything after `before` goes.
        unchanged = before;
        if (mayBeLate) {
            if (!confirmed(field, before, keys)) {
                return false;
            }
            mayBeLate = false;
        } else {
            for (std::size_t extra = characterCount(std::string_view(*shown).substr(before.size())); extra > 0;
                 --extra) {
                if (!keys.backSpace()) {
                    return false;
                }
            }
            if (!arrived(field, before, static_cast<long>(characterCount(before)), keys)) {
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40) * (attempt + 1));
    }
    return false;
}

} // namespace

AtspiTyping::Keys AtspiTyping::registryKeys(std::int32_t pid) {
    return Keys{
        [pid](const std::string& text) {
            // A character at a time, each once the focus is seen in the app.
            for (std::size_t index = 0; index < text.size();) {
                const std::size_t length =
                    std::min(sequenceLength(static_cast<unsigned char>(text[index])), text.size() - index);
                const std::string character = text.substr(index, length);
                if (!whileFocused(pid, [&] { return send(0, character.c_str(), ATSPI_KEY_STRING); })) {
                    return false;
                }
                index += length;
            }
            return true;
        },
        [pid] { return whileFocused(pid, [] { return send(backSpaceKey, nullptr, ATSPI_KEY_SYM); }); },
        [pid] { return whileFocused(pid, registryNewLine); },
    };
}

bool AtspiTyping::typeable(const std::string& text) {
    // A C1 control (U+0080 to U+009F) is the two bytes 0xC2 0x80 to 0xC2 0x9F.
    const auto c1 = [](char lead, char next) {
        return static_cast<unsigned char>(lead) == 0xC2 && static_cast<unsigned char>(next) >= 0x80 &&
               static_cast<unsigned char>(next) <= 0x9F;
    };
    return std::adjacent_find(text.begin(), text.end(), c1) == text.end() &&
           std::none_of(text.begin(), text.end(), [](char byte) {
               const auto value = static_cast<unsigned char>(byte);
               return (value < 0x20 && value != '\n') || value == 0x7F;
           });
}

bool AtspiTyping::type(const std::string& text, const Field& field, const Keys& keys) {
    if (text.empty()) {
        return keys.backSpace();
    }
    if (!typeable(text)) {
        return false;
    }
    std::string typed;  // what the field holds once everything sent so far has arrived
    long typedLength = 0;
    // What the field shows before the first key replaces it, all selected.
    fieldReadBack::Typing typing{typed, shownText(field).value_or(std::string())};
    bool started = false;  // a key went out: the field's selected text is gone
    bool lateCopy = false;  // a copy of the last character placed may still arrive
    // Keys other than placed characters go out only once no copy can come after them.
    const auto noCopyOwed = [&] {
        if (!lateCopy) {
            return true;
        }
        lateCopy = false;
        return confirmed(field, typed, keys);
    };
    // Sends a run of ASCII characters a piece at a time, each once the field holds all but
    // the piece before it, so that few keys are ever on their way.
    const auto sendRun = [&](std::string_view run) {
        if (!run.empty() && !noCopyOwed()) {
            return false;
        }
        while (!run.empty()) {
            const std::string_view piece = run.substr(0, runPiece);
            if (started && !caughtUp(field, typedLength - maxAhead, typing)) {
                return false;
            }
            if (!keys.text(std::string(piece))) {
                return false;
            }
            started = true;
            typed += piece;
            typedLength += static_cast<long>(piece.size());
            run.remove_prefix(piece.size());
        }
        return true;
    };
    std::size_t runStart = 0;
    for (std::size_t index = 0; index < text.size();) {
        const auto lead = static_cast<unsigned char>(text[index]);
        if (lead == '\n') {
            if (!sendRun(std::string_view(text).substr(runStart, index - runStart))) {
                return false;
            }
            if (started && !caughtUp(field, typedLength - maxAhead, typing)) {
                return false;
            }
            if (!noCopyOwed() || !keys.newLine()) {
                return false;
            }
            started = true;
            typed += '\n';
            ++typedLength;
            runStart = ++index;
            continue;
        }
        if (lead < 0x80) {
            ++index;
            continue;
        }
        const std::string character = text.substr(index, std::min(sequenceLength(lead), text.size() - index));
        if (!sendRun(std::string_view(text).substr(runStart, index - runStart))) {
            return false;
        }
        index += character.size();
        runStart = index;
        // Everything before it must have arrived, so that what the field shows next tells
        // which character the app took.
        std::string unchanged = typed;
        if (!started) {
            // The first key replaces the selected text of the field.
            unchanged = shownText(field).value_or(std::string());
        } else if (!arrived(field, typed, typedLength, keys)) {
            return false;
        }
        if (!place(typed, unchanged, character, field, keys, lateCopy)) {
            return false;
        }
        started = true;
        typed += character;
        ++typedLength;
    }
    if (!sendRun(std::string_view(text).substr(runStart)) || !noCopyOwed()) {
        return false;
    }
    // Done only once every key sent has arrived.
    return arrived(field, typed, typedLength, keys, typing.before);
}

} // namespace veltrune::driver
