// What a field shows while typed keys arrive, against what was typed: the input holds three
// texts split at 0xFF bytes, the field's text, the text typed and the text the field held
// before the first key. A field shows other text exactly when its text is neither a start of
// the typed text, nor the typed text with more after it, nor the text before; a field's
// trailing empty line (Chromium's) is taken off at most once, and characters are counted as
// code points with a stray byte as one.
#include "desktop-driver/keys/FieldReadBack.h"
#include "tests/fuzz/FuzzCheck.h"

#include <string_view>

using namespace veltrune::driver;
using veltrune::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const std::size_t end = rest.find('\xFF');
        part = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    const std::string shown(parts[0]);
    const std::string_view typed = parts[1];
    const std::string_view before = parts[2];

    const bool differs = fieldReadBack::differs(shown, typed, before);
    const bool behind = typed.substr(0, std::min(typed.size(), shown.size())) == shown;
    const bool ahead = std::string_view(shown).starts_with(typed);
    check(differs == !(behind || ahead || shown == before));
    check(!fieldReadBack::differs(std::nullopt, typed, before));

    AtspiTyping::Field field;
    field.text = [&shown] { return std::optional<std::string>(shown); };
    const std::optional<std::string> trimmed = fieldReadBack::shownText(field);
    check(trimmed && (*trimmed == shown || (*trimmed + "\n" == shown && shown.ends_with("\n\n"))));

    std::size_t count = 0;
    for (const char byte : shown) {
        count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    }
    check(fieldReadBack::characterCount(shown) == count);
    return 0;
}
