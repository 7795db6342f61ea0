// Texts a caller asks the driver to type: the checks on messages and titles, the line-break
// rewrite, and whole submits and renames of the fuzzed text into the simulated app whose
// composer takes keys at a fuzzed rate, sometimes garbling them. Whatever the text, a submit
// either sends exactly the text (line breaks as line feeds) or fails with the composer
// empty, and a rename either refuses the title untouched or gives the session that title.
#include "SimulatorRig.h"

#include "desktop-driver/atspi/AtspiTyping.h"
#include "desktop-driver/ax/AxText.h"
#include "desktop-driver/desktop/TypedText.h"
#include "desktop-driver/protocol/DriverError.h"
#include "tests/fuzz/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace veltrune::driver;
using veltrune::fuzz::check;

namespace {

constexpr std::string_view app = R"({
    "projects": [{"folder": "alpha", "sessions": [{"title": "Fix tests", "status": "Idle"},
                                                  {"title": "Other", "status": "Idle"}]}],
    "page": {"kind": "session", "title": "Other"}
})";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return 0;
    }
    const std::uint8_t rate = data[0];
    const std::uint8_t faults = data[1];
    std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    if (text.size() > 1024) {
        return 0;
    }

    const std::string lines = typedText::withLineFeeds(text);
    check(lines.find('\r') == std::string::npos);
    check(lines.size() <= text.size());
    const auto messageControl = typedText::firstControlCharacter(text, true);
    const auto titleControl = typedText::firstControlCharacter(text, false);
    check(!messageControl || titleControl);
    check(AtspiTyping::typeable(lines) == !typedText::firstControlCharacter(lines, true).has_value() ||
          lines.find('\t') != std::string::npos);
    (void)typedText::codePointName(messageControl.value_or(0));

    // The JSON layer hands the driver valid UTF-8 only.
    const nlohmann::json asJson = nlohmann::json::parse(nlohmann::json(text).dump(-1, ' ', false,
                                                                                 nlohmann::json::error_handler_t::replace));
    const std::string wireText = asJson.get<std::string>();

    {
        SimulatorRig rig(app);
        rig.state().typingRate = rate == 0 ? 0 : rate * 8.0;
        rig.state().faults.truncateComposer = (faults & 1) != 0;
        rig.state().faults.reflowComposer = (faults & 2) != 0;
        const nlohmann::json args{{"text", wireText}, {"target", {{"session", "Fix tests"}}}};
        try {
            rig.desktop->submit(Arguments(args));
            check(rig.app->record.sent.size() == 1);
            check(normalizedText(rig.app->record.sent.front()) == normalizedText(typedText::withLineFeeds(wireText)));
        } catch (const DriverError& error) {
            check(error.code() == "bad-request" || error.code() == "compose-failed");
            check(rig.app->record.sent.empty());
            rig.app->clock().sleep(600);
            check(isBlank(rig.state().composer));
        }
    }
    {
        SimulatorRig rig(app);
        rig.state().faults.titleFieldCommitsOnWrite = (faults & 4) != 0;
        const nlohmann::json args{{"title", "Fix tests"}, {"newTitle", wireText}};
        try {
            rig.desktop->rename(Arguments(args));
            check(rig.app->session(wireText) != nullptr);
        } catch (const DriverError& error) {
            if (error.code() == "bad-request") {
                check(rig.app->session("Fix tests") != nullptr);
                check(rig.app->record.keys.empty());
            }
        }
    }
    return 0;
}
