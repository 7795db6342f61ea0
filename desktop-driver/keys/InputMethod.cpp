#include "desktop-driver/keys/InputMethod.h"

#include "desktop-driver/protocol/DriverError.h"
#include "desktop-driver/server/Descriptor.h"

#include <array>

namespace veltrune::driver::inputMethod {

namespace {

// The value of `name` in the environment block; absent when unset.
std::optional<std::string_view> valueOf(std::string_view environment, std::string_view name) {
    while (!environment.empty()) {
        const std::size_t end = environment.find('\0');
        const std::string_view entry = environment.substr(0, end);
        if (entry.size() > name.size() && entry.substr(0, name.size()) == name && entry[name.size()] == '=') {
            return entry.substr(name.size() + 1);
        }
        if (end == std::string_view::npos) {
            break;
        }
        environment.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// The name people know an input method by; absent for none.
std::optional<std::string> known(std::string_view module) {
    if (module.empty() || module == "none" || module == "simple" || module == "gtk-im-context-simple" ||
        module == "xim" || module == "compose") {
        return std::nullopt;
    }
    if (module == "ibus") {
        return "IBus";
    }
    if (module == "fcitx" || module == "fcitx5") {
        return "Fcitx";
    }
    return std::string(module);
}

} // namespace

std::optional<std::string> named(std::string_view environment) {
    for (const std::string_view variable : std::array<std::string_view, 3>{"GTK_IM_MODULE", "QT_IM_MODULE", "SDL_IM_MODULE"}) {
        if (const auto module = valueOf(environment, variable)) {
            if (auto name = known(*module)) {
                return name;
            }
        }
    }
    const auto modifiers = valueOf(environment, "XMODIFIERS");
    constexpr std::string_view im = "@im=";
    if (!modifiers || modifiers->substr(0, im.size()) != im) {
        return std::nullopt;
    }
    return known(modifiers->substr(im.size(), modifiers->find('@', im.size()) - im.size()));
}

std::optional<std::string> ofProcess(std::int32_t pid) {
    // The environment of a process is at most a few hundred KiB (the kernel's argument limit).
    const auto bytes = descriptor::readSmall("/proc/" + std::to_string(pid) + "/environ", 2 * 1024 * 1024);
    if (!bytes || pid <= 0) {
        return std::nullopt;
    }
    return named(*bytes);
}

bool typingAnswer(bool typed, const fieldReadBack::Field& field, std::string_view text, std::string_view before,
                  std::int32_t pid) {
    if (!typed && fieldReadBack::differs(fieldReadBack::shownText(field), text, before)) {
        if (const std::optional<std::string> method = ofProcess(pid)) {
            throw DriverError::inputMethodChangedTheText(*method);
        }
    }
    return typed;
}

} // namespace veltrune::driver::inputMethod
