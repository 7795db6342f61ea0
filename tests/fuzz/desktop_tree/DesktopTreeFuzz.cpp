// Reads a fuzzed accessibility tree (the JSON form of FixtureTree) the way the driver reads
// Claude Desktop's window: the Code window, the sidebar rows with their status words, the
// shown page, the request card and its texts, and the text functions on every title.
#include "FixtureTree.h"

#include "desktop-driver/ax/AX.h"
#include "desktop-driver/ax/AxText.h"
#include "desktop-driver/desktop/ClaudeDesktop.h"
#include "desktop-driver/protocol/DriverError.h"

#include <cstddef>
#include <cstdint>
#include <string>

using namespace veltrune::driver;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto json = nlohmann::json::parse(data, data + size, nullptr, false);
    if (json.is_discarded()) {
        return 0;
    }
    const auto window = FixtureTree::fromJson(json);
    auto application = FixtureNode::make("AXApplication");
    application->set("AXWindows", AxElements{window});
    application->append(window);

    (void)ClaudeDesktop::codeWindow(application);
    (void)ClaudeDesktop::shown(window).json();
    try {
        for (const SidebarRow& row : ClaudeDesktop::rows(window)) {
            (void)ClaudeDesktop::matchingRows({row}, row.title, row.project);
        }
    } catch (const DriverError&) {
    }
    if (const auto card = ClaudeDesktop::interactionCard(window)) {
        (void)card->json().dump();
    }
    (void)AX::readableText(window, 64);
    AX::walk(window, [](const AxElement& element, int) {
        const std::string title = AX::title(element);
        (void)normalizedText(title);
        (void)isBlank(AX::value(element));
        (void)characterPrefix(title, 3);
        (void)ClaudeDesktop::inMenu(element);
        return AX::Visit::descend;
    });
    return 0;
}
