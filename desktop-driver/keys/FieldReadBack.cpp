#include "desktop-driver/keys/FieldReadBack.h"

#include <algorithm>
#include <thread>

namespace veltrune::driver::fieldReadBack {

namespace {

using Clock = std::chrono::steady_clock;

// Reads the field until `done` holds for what it shows, for as long as it keeps changing.
template <typename Done>
std::optional<std::string> until(const Field& field, Stall stall, Done done) {
    std::optional<std::string> shown = shownText(field);
    auto lastChange = Clock::now();
    while (!done(shown)) {
        if (Clock::now() - lastChange >= stall) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        std::optional<std::string> now = shownText(field);
        if (now != shown) {
            shown = std::move(now);
            lastChange = Clock::now();
        }
    }
    return shown;
}

} // namespace

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (const char byte : text) {
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

std::optional<std::string> shownText(const Field& field) {
    std::optional<std::string> text = field.text();
    if (text && text->size() >= 2 && text->ends_with("\n\n")) {
        text->pop_back();
    }
    return text;
}

bool differs(const std::optional<std::string>& shown, std::string_view typed, std::string_view before) {
    if (!shown || *shown == before) {
        return false;
    }
    const std::size_t common = std::min(shown->size(), typed.size());
    return std::string_view(*shown).substr(0, common) != typed.substr(0, common);
}

bool arrived(const Field& field, const std::string& wanted, long wantedLength, const Keys& keys, Stall stall,
             std::string_view before) {
    std::optional<long> length = field.length();
    auto lastChange = Clock::now();
    while (true) {
        if (length && *length >= wantedLength) {
            const std::optional<std::string> shown = shownText(field);
            if (shown == wanted) {
                return true;
            }
            if (shown && shown->size() > wanted.size() && shown->starts_with(wanted)) {
                return confirmed(field, wanted, keys, stall);
            }
            if (differs(shown, wanted, before)) {
                return false;
            }
        }
        if (Clock::now() - lastChange >= stall) {
            return shownText(field) == wanted;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(length && *length >= wantedLength ? 3 : 8));
        const std::optional<long> now = field.length();
        if (now != length) {
            length = now;
            lastChange = Clock::now();
        }
    }
}

bool confirmed(const Field& field, const std::string& wanted, const Keys& keys, Stall stall) {
    if (!keys.text(" ")) {
        return false;
    }
    const auto marked = until(field, stall, [&wanted](const std::optional<std::string>& shown) {
        return !shown || (shown->size() > wanted.size() && shown->ends_with(' ')) ||
               shown->compare(0, std::min(shown->size(), wanted.size()), wanted, 0,
                              std::min(shown->size(), wanted.size())) != 0;
    });
    if (!marked || !marked->starts_with(wanted) || !marked->ends_with(' ')) {
        return false;
    }
    for (std::size_t extra = characterCount(std::string_view(*marked).substr(wanted.size())); extra > 0; --extra) {
        if (!keys.backSpace()) {
            return false;
        }
    }
    return until(field, stall,
                 [&wanted](const std::optional<std::string>& shown) { return !shown || shown == wanted; }) == wanted;
}

bool caughtUp(const Field& field, long atLeast, Typing& typing, Stall stall) {
    std::optional<long> length = field.length();
    auto lastChange = Clock::now();
    long& checkedAt = typing.checkedAt;
    const auto check = [&] {
        checkedAt = length.value_or(0);
        return !differs(shownText(field), typing.typed, typing.before);
    };
    while (!length || *length < atLeast) {
        const auto quiet = Clock::now() - lastChange;
        if (quiet >= stall) {
            return false;
        }
        if (length && *length != checkedAt &&
            (quiet >= textCheckPause || *length >= checkedAt + textCheckEvery) && !check()) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(8));
        const std::optional<long> now = field.length();
        if (now != length) {
            length = now;
            lastChange = Clock::now();
        }
    }
    return !length || *length < checkedAt + textCheckEvery || check();
}

} // namespace veltrune::driver::fieldReadBack
