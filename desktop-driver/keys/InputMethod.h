#pragma once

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

} // namespace inputMethod

} // namespace veltrune::driver
