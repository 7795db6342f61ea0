#include "TypingDesktop.h"

#include "desktop-driver/keys/X11TypingKeyboard.h"
#include "desktop-driver/keys/XTestTyping.h"

nlohmann::json TypingDesktop::submit(const veltrune::driver::Arguments& args) {
    using namespace veltrune::driver;
    auto keyboard = X11TypingKeyboard::open(m_pid);
    if (!keyboard) {
        return {{"typed", false}};
    }
    const AtspiTyping::Field field{[] { return std::optional<std::string>(std::string()); },
                                   [] { return std::optional<long>(0); }};
    const std::optional<bool> typed = XTestTyping::type(args.requiredString("text"), field, *keyboard);
    return {{"typed", typed.value_or(false)}};
}
