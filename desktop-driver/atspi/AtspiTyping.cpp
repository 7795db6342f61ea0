#include "desktop-driver/atspi/AtspiTyping.h"

#include <atspi/atspi.h>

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

} // namespace

bool AtspiTyping::type(const std::string& text) {
    if (text.empty()) {
        return send(backSpaceKey, nullptr, ATSPI_KEY_SYM);
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            end = text.size();
        }
        if (end > start) {
            const std::string run = text.substr(start, end - start);
            if (!send(0, run.c_str(), ATSPI_KEY_STRING)) {
                return false;
            }
        }
        if (end == text.size()) {
            break;
        }
        // "\r\n" counts as one line break.
        if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
            ++end;
        }
        if (!newLine()) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

} // namespace veltrune::driver
