#pragma once

#include "desktop-driver/keys/FieldReadBack.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace veltrune::driver {

// The input method an app types through, as far as its environment tells: IBus, Fcitx or
// another XIM server. With one active, keys may become a composition (pinyin, kana) instead
// of the characters they carry, so text typed as keys can arrive changed; the driver names it
// in the error when the field then shows other text than it typed.
namespace inputMethod {

// The input method named by an environment block (NUL-separated "NAME=value" entries): the
// GTK_IM_MODULE, QT_IM_MODULE or SDL_IM_MODULE module ("ibus" is "IBus", "fcitx" and "fcitx5"
// "Fcitx"), or for "xim" and otherwise the XIM server of XMODIFIERS ("@im=<name>"). Absent
// when it names none (unset, "simple", "@im=none").
std::optional<std::string> named(std::string_view environment);

// named() of the environment of the process `pid` (/proc/<pid>/environ); absent when it cannot
// be read.
std::optional<std::string> ofProcess(std::int32_t pid);

// The answer of typing `text` into `field` (which showed `before`, all selected, at the start)
// for the app `pid`: `typed` as it is, unless typing failed with the field showing text it never
// typed and the app types through an input method, which would compose the keys again if they
// were typed again: then DriverError::inputMethodChangedTheText naming it is thrown.
bool typingAnswer(bool typed, const fieldReadBack::Field& field, std::string_view text, std::string_view before,
                  std::int32_t pid);

} // namespace inputMethod

} // namespace veltrune::driver
